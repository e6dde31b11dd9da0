#pragma once

// The pages of the save-loop child and of the test that kills it: each page
// of the diary is at any instant version 0 or version 1 of itself.

#include "storage/Archive.h"

#include <QString>

namespace saveloop {

inline constexpr int Pages = 4;

inline TScheda version(int number, int v)
{
    TScheda record;
    const QString tag = QStringLiteral("pagina %1 versione %2 ").arg(number).arg(v);
    SetFieldText(record, Field::Autore, tag);
    SetFieldText(record, Field::Titolo, tag.repeated(5));
    SetFieldText(record, Field::Testo, tag.repeated(200));
    SetFieldText(record, Field::Note, tag.repeated(10));
    SetCompleted(record, v == 1);
    return record;
}

} // namespace saveloop
