#pragma once

// The ways a password file can be there and yet not be readable, for the
// tests of the check, the login and the change of password.

#include "access/PasswordFile.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace unreadablepassword {

// The kinds, by name, for a test's data table.
inline QStringList kinds()
{
    return {QStringLiteral("dangling link"), QStringLiteral("link to a password file"),
            QStringLiteral("no read permission")};
}

// Puts a password file of that kind at path. A link leads to a file of its
// own beside it that holds the hash of "ombrivo", so that following the link
// would let that password in. False when this account cannot make the kind
// (root reads every file).
inline bool make(const QString &kind, const QString &path)
{
    QFile::remove(path);
    if (kind == QStringLiteral("dangling link"))
        return QFile::link(path + QStringLiteral("-manca"), path);
    if (kind == QStringLiteral("link to a password file")) {
        WriteStoredPassword(QStringLiteral("ombrivo"), path + QStringLiteral("-vero"));
        return QFile::link(path + QStringLiteral("-vero"), path);
    }
    if (::geteuid() == 0)
        return false;
    WriteStoredPassword(QStringLiteral("ombrivo"), path);
    return QFile::setPermissions(path, QFile::WriteOwner);
}

} // namespace unreadablepassword
