#pragma once

#include <QByteArray>
#include <QString>

// An INI file read and written key by key, the way the Windows profile
// functions do it: section and key names ignore letter case; of two sections
// or two keys of the same name the first one counts; blanks around a value
// and one pair of double quotes enclosing it are not part of it.
//
// The files may have been edited by hand, so writing changes only the line of
// the key written, or adds the key at the end of its section, or adds the
// section at the end of the file: every other byte stays as it was (comments
// and their place, lines without "=", duplicate keys, spacing, line ends).
//
// Values are written as UTF-8; a value that is not valid UTF-8 (a file written
// by a Windows editor) reads as Windows-1252.
class IniFile
{
public:
    // Both files the program keeps are a few lines long; anything larger is
    // not one of them and is not read.
    static constexpr qint64 MaxSize = 64 * 1024;

    // A missing file gives an empty document. So does a file that cannot be
    // read (not a regular file, larger than MaxSize, refused by the system),
    // but such a file is never written over: save() refuses it. Never blocks
    // and never throws.
    static IniFile load(const QString &path);

    // The file is there but could not be read (see load).
    bool unreadable() const { return m_unusable; }

    QString value(const QString &section, const QString &key) const;

    // A value is one line: carriage returns, line feeds and NUL characters in
    // it are written as blanks.
    void setValue(const QString &section, const QString &key, const QString &value);

    // Replaces the file as a whole, atomically, and makes the change reach
    // the disk. Throws IoError; on failure the old file stays as it was.
    void save(const QString &path) const;

private:
    QByteArray m_text;
    // The file at the loaded path could not be read, or a change could not be
    // made in memory: writing would lose what is there.
    bool m_unusable = false;
};
