#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

// The settings file of the program folder (ProgramFolder::SettingsFileName)
// keeps the author and place last left in the editor, proposed for
// whichever diary is opened next. Its name in the program folder.
inline constexpr const char *EditorDefaultsFileName = ProgramFolder::SettingsFileName;

struct EditorDefaults
{
    QString autore;
    QString luogo;
};

// A missing file, section or key gives empty texts.
EditorDefaults ReadEditorDefaults();

// Writes both keys, keeping everything else in the file. Throws IoError.
void WriteEditorDefaults(const EditorDefaults &defaults);
