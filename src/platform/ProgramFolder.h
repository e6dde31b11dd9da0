#pragma once

#include <QString>

// The folder of the running program, where every file of the program lies.
namespace ProgramFolder {

// The folder with its trailing separator.
QString path();

// The folder joined with a file name.
QString file(const QString &name);

// Tests point the program at a folder of their own; an empty text restores
// the folder of the executable.
void setForTesting(const QString &folder);

} // namespace ProgramFolder
