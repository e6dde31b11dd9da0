#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

namespace ProgramFolder {

QString path()
{
    QString folder = overrideFolder().isEmpty() ? QCoreApplication::applicationDirPath() : overrideFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString file(const QString &name)
{
    return path() + name;
}

void setForTesting(const QString &folder)
{
    overrideFolder() = folder;
}

} // namespace ProgramFolder
