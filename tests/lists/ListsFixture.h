#pragma once

// Archives for the list tests, written byte by byte with the shared fixture
// so that they do not depend on the program's own writer.

#include "support/Fixtures.h"

#include "storage/Archive.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <cstring>

namespace fixtures {

inline QByteArray archiveOf(const QList<QByteArray> &pages)
{
    QByteArray bytes;
    for (const QByteArray &p : pages)
        bytes += p;
    return bytes;
}

inline TScheda recordOf(const QByteArray &pageBytes)
{
    TScheda record;
    std::memcpy(record.bytes.data(), pageBytes.constData(), size_t(RecordSize));
    return record;
}

// The pages of the search cases. Windows-1252: \xE8 is è, \xC8 is È.
inline QList<QByteArray> searchPages()
{
    return {
        page({"Ufficio tecnico", "Gita al lago", "05/03/2014", "Como  ", {}, "Maria", "pioggia", "No"}),
        page({"Mario Rossi",
              "Caff\xE8 e citt\xE0",
              "12/11/2013",
              "Milano",
              {},
              "Ufficio tecnico",
              "sole e pioggia",
              "S\xEC"}),
        page({"Anna", "PERCH\xC8 no", "01/03/2015", {}, {}, {}, "vento", "No"}),
        page({"Il nostro ufficio", "Senzaspazi", "2014", "Lecco", {}, {}, {}, "No"}),
        page({"Zeno", "Solo", "31/12/1999", {}, {}, {}, "neve", "S\xEC"}),
    };
}

} // namespace fixtures
