/*
 * Keeps the author and place last left in the editor under one section of the settings file,
 * loading it from disk at each call.
 */
#include "editor/EditorDefaults.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace {
const QString FileName = QString::fromLatin1(EditorDefaultsFileName);
const QString Section = QStringLiteral("Diario");
const QString KeyAutore = QStringLiteral("Autore");
const QString KeyLuogo = QStringLiteral("Luogo");
} // namespace

EditorDefaults ReadEditorDefaults()
{
    const IniFile ini = IniFile::load(ProgramFolder::file(FileName));
    return {ini.value(Section, KeyAutore), ini.value(Section, KeyLuogo)};
}

void WriteEditorDefaults(const EditorDefaults &defaults)
{
    const QString path = ProgramFolder::file(FileName);
    // Loading first carries the file's other entries through to save(), which would otherwise
    // write only these two.
    IniFile ini = IniFile::load(path);
    ini.setValue(Section, KeyAutore, defaults.autore);
    ini.setValue(Section, KeyLuogo, defaults.luogo);
    ini.save(path);
}
