#include "storage/DiaryFiles.h"

#include "access/DiaryKey.h"
#include "platform/FileOps.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace DiaryFiles {

namespace {

qsizetype nameLength(const QString &name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

} // namespace

QString journalPathOf(const QString &archivePath)
{
    return archivePath + QStringLiteral("-journal");
}

QString asidePathOf(const QString &journalPath)
{
    const QString stamped =
        journalPath + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Two in the same second get a count: a name is never reused.
    QString aside = stamped;
    for (int n = 2; FileOps::current().exists(aside) && n < 100; ++n)
        aside = stamped + u'-' + QString::number(n);
    return aside;
}

QString convertedPathOf(const QString &archivePath)
{
    return archivePath + QStringLiteral("-new");
}

// The key file's name stays with the code that reads and writes it, which
// lies below storage/ and cannot look here.
QString keyPathOf(const QString &archivePath)
{
    return DiaryKey::keyPathOf(archivePath);
}

QStringList companionsOf(const QString &archivePath)
{
    return {journalPathOf(archivePath), convertedPathOf(archivePath), keyPathOf(archivePath)};
}

qsizetype longestCompanionName(const QString &archiveFileName)
{
    qsizetype longest = nameLength(journalPathOf(archiveFileName)) + AsideSuffixLength;
    for (const QString &companion : companionsOf(archiveFileName))
        longest = std::max(longest, nameLength(companion));
    return longest;
}

} // namespace DiaryFiles
