#include "access/InitialPassword.h"

#include "BuildSettings.h"
#include "access/PasswordFile.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// While it lives, every file this process creates is owner-only.
class OwnerOnlyFiles
{
public:
#ifdef Q_OS_UNIX
    OwnerOnlyFiles() : m_previous(::umask(S_IRWXG | S_IRWXO)) {}
    ~OwnerOnlyFiles()
    {
        ::umask(m_previous);
    }

private:
    mode_t m_previous;
#endif
};
} // namespace

bool PlaceInitialPasswordFile(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(PasswordFileName));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    const OwnerOnlyFiles ownerOnly;
    WriteStoredPassword(QString::fromUtf8(BuildSettings::InitialPassword), path);
    return true;
}
