#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Texts of the lists as the archive holds them: Windows-1252 bytes, one per
// character. Working on the bytes is exactly the same as working on the
// decoded text because the code page maps every byte to its own character,
// the bytes up to 32 to the characters up to 32 and the bytes 'A'-'Z' to the
// letters A-Z, and to no others.
namespace RawText {

// Removes every byte of code 32 or less from both ends.
QByteArrayView trimmed(QByteArrayView bytes);

inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Turns the letters A-Z into a-z and leaves every other character,
// accented capitals included, as it is.
QString asciiLower(const QString &text);
QByteArray asciiLower(QByteArrayView bytes);

// The Windows-1252 bytes that decode back to exactly this text, or nothing
// when the text holds a character outside the code page: such a text never
// occurs in a decoded archive text.
std::optional<QByteArray> exactCp1252(const QString &text);

// Whether `needle` (already lower-cased) occurs in `haystack` lower-cased.
// An empty needle occurs nowhere.
bool containsFolded(QByteArrayView haystack, QByteArrayView needle);

} // namespace RawText
