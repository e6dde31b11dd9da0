#pragma once

// The archive the benchmarks share: generated once at a path in /tmp and
// reused while its size matches, so that every benchmark program measures the
// same bytes.
//
//   --pages=N      pages of the archive (default 100,000: 561 MB)
//   --archive=PATH where it lies (default /tmp/ombrivo_bench.dia)
//   --encrypted    the same pages with their reserved texts sealed, as an
//                  encrypted diary keeps them (default path
//                  /tmp/ombrivo_bench_cifrato.dia)

#include "storage/Archive.h"
#include "storage/ReservedCipher.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>
#include <string>

namespace bench {

inline QString archivePath = QStringLiteral("/tmp/ombrivo_bench.dia");
inline int pages = 100000;
inline bool encrypted = false;

// Takes --pages and --archive from the command line, leaving the rest to the
// benchmark library.
inline void parseArchiveArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pages=", 8) == 0)
            pages = std::stoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--archive=", 10) == 0)
            archivePath = QString::fromLocal8Bit(argv[i] + 10);
        else if (std::strcmp(argv[i], "--encrypted") == 0)
            encrypted = true;
    }
    if (encrypted && archivePath == QStringLiteral("/tmp/ombrivo_bench.dia"))
        archivePath = QStringLiteral("/tmp/ombrivo_bench_cifrato.dia");
}

inline qint64 archiveSize()
{
    return QFileInfo(archivePath).size();
}

inline void generateArchive()
{
    if (archiveSize() == qint64(pages) * RecordSize)
        return;
    QFile f(archivePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(archivePath));
    TScheda record;
    const DataKey key = DataKey::zeroed();
    for (int i = 1; i <= pages; ++i) {
        SetFieldText(record, Field::Autore, QStringLiteral("Autore %1").arg(i % 97));
        SetFieldText(record, Field::Titolo, QStringLiteral("Titolo della pagina numero %1").arg(i));
        SetFieldText(record, Field::Data, QStringLiteral("%1/03/2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        SetFieldText(record, Field::Luogo, QStringLiteral("Luogo %1").arg(i % 13));
        SetFieldText(record, Field::Testo, QString(1000 + i % 3000, u'x'));
        SetFieldText(record, Field::Note, QStringLiteral("Nota %1").arg(i));
        SetCompleted(record, i % 2);
        if (encrypted)
            ReservedCipher::seal(record, i, QByteArray(1000 + i % 3000, 'x'), key);
        f.write(record.bytes.data(), RecordSize);
    }
}

} // namespace bench
