#pragma once

#include <QString>
#include <QStringList>

// The program's one way of handing something to the desktop: a web address,
// a mail link or a file path, possibly enclosed in double quotes. Whether the
// desktop could open it is not examined and nothing is reported.
class TMisc
{
public:
    TMisc() = delete;
    static void Open(const QString &sCommand);

    // Tests: while the stand-in is on, commands are collected instead of
    // opened; false hands them to the desktop again.
    static void setStandIn(bool on);
    static QStringList takeRecorded();
};
