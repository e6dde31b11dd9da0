#pragma once

// Small helpers shared by the tests: a fresh program folder per test and
// archive files written byte by byte, independently of the program's own
// writer.

#include "StandIns.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace fixtures {

inline constexpr int PageSize = 5610;

struct PageText
{
    QByteArray autore, titolo, data, luogo, testo, destinatario, note;
    QByteArray flag = QByteArrayLiteral("No");
};

// One page record built from raw Windows-1252 bytes, zero-filled.
inline QByteArray page(const PageText &p)
{
    QByteArray bytes(PageSize, '\0');
    auto put = [&bytes](int offset, const QByteArray &text) { bytes.replace(offset, text.size(), text); };
    put(0, p.autore);
    put(51, p.titolo);
    put(172, p.data);
    put(183, p.luogo);
    put(234, p.testo);
    put(5235, p.destinatario);
    put(5356, p.note);
    put(5607, p.flag);
    return bytes;
}

// A page whose fields all name its number, e.g. "Autore 2".
inline QByteArray numberedPage(int n, const QByteArray &flag = QByteArrayLiteral("No"))
{
    const QByteArray k = QByteArray::number(n);
    return page({"Autore " + k, "Titolo " + k, "0" + k + "/01/2024", "Luogo " + k, "Testo " + k, "Destinatario " + k,
                 "Note " + k, flag});
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A fresh program folder that the program sees as its own.
class ProgramFolderFixture
{
public:
    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString &name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
    standins::ProgramFolderStandIn m_standIn{m_dir.path()};
};

} // namespace fixtures
