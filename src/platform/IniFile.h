#pragma once

#include <QString>
#include <memory>

class CSimpleIniA_Holder;

// An INI file read and written key by key. Section and key names ignore
// letter case, as on Windows; everything the program does not touch is kept
// when the file is written again. Values are written as UTF-8; a value that
// is not valid UTF-8 (a file written by a Windows editor) reads as
// Windows-1252.
class IniFile
{
public:
    IniFile();
    ~IniFile();
    IniFile(IniFile &&) noexcept;
    IniFile &operator=(IniFile &&) noexcept;

    // A missing or unreadable file gives an empty document.
    static IniFile load(const QString &path);

    QString value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    // Replaces the file as a whole: on failure the old file stays as it was.
    // Throws IoError.
    void save(const QString &path) const;

private:
    std::unique_ptr<CSimpleIniA_Holder> d;
};
