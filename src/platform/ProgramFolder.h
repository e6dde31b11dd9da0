#pragma once

#include <QString>

// The folder that holds every file the program reads and writes: the
// diaries, the password file, the editor defaults and the export. Which
// folder that is gets decided once at start-up (FolderChoice); everything
// else asks here.
namespace ProgramFolder {

// The program's settings in its folder: the editor's defaults and the
// backups' folder each keep a section there.
inline constexpr char SettingsFileName[] = "Impostazioni.ini";

// The folder with its trailing separator: the one chosen at start-up, or the
// folder of the executable before any choice.
QString path();

// The folder joined with a file name.
QString file(const QString &name);

// A file that the installation supplies and the program only reads (the
// user guide): beside the executable when the program runs from its own
// folder, in the installed shared data otherwise.
QString installedFile(const QString &name);

// Start-up hands over the chosen folders.
void use(const QString &dataFolder, const QString &installedFolder);

// Tests point the program at a folder of their own, for both kinds of file;
// an empty text restores the choice of start-up.
void setStandIn(const QString &folder);

} // namespace ProgramFolder
