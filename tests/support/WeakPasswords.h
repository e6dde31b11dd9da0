#pragma once

// The passwords that protect no key, as the screens that encrypt a diary
// refuse them: too short, or once kept in a form anyone with the password
// file could read.

#include "support/Fixtures.h"

#include "access/Crypt.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "platform/ProgramFolder.h"
#include "storage/EncryptionNotices.h"

#include <QTest>

namespace weakpasswords {

// The columns "scrambled", "password" and "refusal", and a row of each kind.
// "scrambled": the password file held the password in the older scrambled
// form, which the login replaced with a hash.
inline void addRows()
{
    QTest::addColumn<bool>("scrambled");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("seven characters") << false << QStringLiteral("settete")
                                      << EncryptionNotices::shortPasswordRefusal();
    QTest::newRow("once scrambled") << true << QStringLiteral("lunga password")
                                    << EncryptionNotices::reversiblePasswordRefusal();
}

// The user logged in with `password`, kept as a hash or, before this login,
// in the scrambled form.
inline void logIn(bool scrambled, const QString &password)
{
    if (scrambled) {
        fixtures::writeFile(ProgramFolder::file(QString::fromLatin1(PasswordFileName)),
                            "[Accesso]\r\nValore=" + ScrambleText(PasswordComparisonForm(password)).toLatin1() +
                                "\r\n");
        QVERIFY(CheckAccessPassword(password));
    } else {
        WriteStoredPassword(password);
    }
    SessionPassword::set(password);
}

} // namespace weakpasswords
