#pragma once

#include <QString>

// "Impostazioni.ini" in the program folder: the author and place last left
// in the editor, proposed for whichever diary is opened next.
// Its name in the program folder.
inline constexpr char EditorDefaultsFileName[] = "Impostazioni.ini";

struct EditorDefaults
{
    QString autore;
    QString luogo;
};

// A missing file, section or key gives empty texts.
EditorDefaults ReadEditorDefaults();

// Writes both keys, keeping everything else in the file. Throws IoError.
void WriteEditorDefaults(const EditorDefaults &defaults);
