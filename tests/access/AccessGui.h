#pragma once

// Helpers shared by the tests of the login and of the change of password.

#include "support/GuiTest.h"

#include "UnreadablePasswordFile.h"

#include "access/PasswordFile.h"
#include "platform/IniFile.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace accessgui {

inline QString passwordFile()
{
    return ProgramFolder::file(QString::fromLatin1(PasswordFileName));
}

inline void writeValue(const QByteArray &value)
{
    fixtures::writeFile(passwordFile(), "[Accesso]\r\nValore=" + value + "\r\n");
}

inline QString storedValue()
{
    return IniFile::load(passwordFile()).value(QStringLiteral("Accesso"), QStringLiteral("Valore"));
}

} // namespace accessgui
