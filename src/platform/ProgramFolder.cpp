/*
 * Picks a folder afresh at each call: the override first, then the folder handed to use(), then
 * the executable's own, so a change affects only paths asked for afterwards.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace {
struct Folders
{
    QString data;
    QString installed;
};

Folders &chosen()
{
    static Folders folders;
    return folders;
}

QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString withSeparator(QString folder)
{
    // "/a" becomes "/a/" while "/" stays as it is, so callers can append a name directly.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString pick(const QString &chosenFolder)
{
    if (!overrideFolder().isEmpty())
        return withSeparator(overrideFolder());
    if (!chosenFolder.isEmpty())
        return withSeparator(chosenFolder);
    // Needs a living QCoreApplication, unlike the two cases above.
    return withSeparator(QCoreApplication::applicationDirPath());
}
} // namespace

namespace ProgramFolder {

QString path()
{
    return pick(chosen().data);
}

QString file(const QString &name)
{
    return path() + name;
}

QString installedFile(const QString &name)
{
    return pick(chosen().installed) + name;
}

void use(const QString &dataFolder, const QString &installedFolder)
{
    chosen() = {dataFolder, installedFolder};
}

void setStandIn(const QString &folder)
{
    overrideFolder() = folder;
}

} // namespace ProgramFolder
