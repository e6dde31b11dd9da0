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

template <typename T = QWidget> T *child(QWidget *window, const char *name)
{
    return fixtures::find<T>(window, name);
}

// The messages shown since the last call. Every message here is a plain
// box; any other kind is marked, so that comparing with the expected texts
// fails.
inline QStringList takeMessages()
{
    QStringList list;
    for (const MessageDlg::Record &r : MessageDlg::takeRecords())
        list << (r.kind == MessageDlg::Kind::Plain ? r.text : QStringLiteral("[not a plain box] ") + r.text);
    return list;
}

} // namespace accessgui
