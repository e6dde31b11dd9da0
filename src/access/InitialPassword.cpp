#include "access/InitialPassword.h"

#include "BuildSettings.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"

#include <QDir>
#include <QFileInfo>

bool PlaceInitialPasswordFile(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(PasswordFileName));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    WriteStoredPassword(QString::fromUtf8(BuildSettings::InitialPassword), path);
    return true;
}

bool InitialPasswordInForce()
{
    // The password of this run is the one a key would be wrapped under;
    // compared in memory, with no derivation, the answer comes at once.
    return !SessionPassword::isSet() ||
           SessionPassword::matches(PasswordComparisonForm(QString::fromUtf8(BuildSettings::InitialPassword)).toUtf8());
}

EncryptionBar EncryptionBarNow()
{
    if (InitialPasswordInForce())
        return EncryptionBar::InitialPassword;
    if (StoredPasswordWasReversible())
        return EncryptionBar::ReversiblePassword;
    if (SessionPassword::tooShortForEncryption())
        return EncryptionBar::ShortPassword;
    return EncryptionBar::None;
}
