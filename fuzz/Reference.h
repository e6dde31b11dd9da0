#pragma once

// Slow, plain readings of the page format and of the list rules, written
// apart from the program's own code so that the fuzz targets check the
// program against them and not against itself. Everything here works on
// decoded text, one character at a time, where the program works on bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstring>
#include <vector>

namespace ref {

inline constexpr int PageSize = 5610;

// Offset and width (terminator included) of each field of a page.
struct Place
{
    int offset;
    int width;
};
inline constexpr Place Author{0, 51};
inline constexpr Place Title{51, 121};
inline constexpr Place Date{172, 11};
inline constexpr Place Town{183, 51};
inline constexpr Place Secret{234, 5001};
inline constexpr Place Addressee{5235, 121};
inline constexpr Place Note{5356, 251};
inline constexpr Place Flag{5607, 3};
inline constexpr std::array<Place, 8> Fields = {Author, Title, Date, Town, Secret, Addressee, Note, Flag};

using Page = std::array<char, PageSize>;

// Windows-1252, byte by byte; the five bytes the code page leaves undefined
// read as the control character of the same number, as Windows reads them.
inline QChar fromCp1252(unsigned char byte)
{
    static constexpr char16_t High[32] = {u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020',
                                          u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D',
                                          u'\u017D', u'\u008F', u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D',
                                          u'\u2022', u'\u2013', u'\u2014', u'\u02DC', u'\u2122', u'\u0161', u'\u203A',
                                          u'\u0153', u'\u009D', u'\u017E', u'\u0178'};
    return QChar(byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : char16_t(byte));
}

inline QString fromCp1252(const char *bytes, qsizetype size)
{
    QString text;
    for (qsizetype i = 0; i < size; ++i)
        text += fromCp1252(static_cast<unsigned char>(bytes[i]));
    return text;
}

// The text of a field: its bytes up to the first zero byte, or all of them.
inline QString field(const char *page, Place place)
{
    qsizetype length = 0;
    while (length < place.width && page[place.offset + length] != 0)
        ++length;
    return fromCp1252(page + place.offset, length);
}

inline QString field(const Page &page, Place place)
{
    return field(page.data(), place);
}

// Every character of code 32 or less goes from both ends.
inline QString trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Only A-Z become a-z.
inline QString lowerAZ(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    }
    return out;
}

inline QString column(const QString &text, int width)
{
    QString padded = trim(text);
    while (padded.size() < width)
        padded += u' ';
    return padded.left(width);
}

// The one-line summary of a page.
inline QString summaryLine(const Page &page)
{
    return QStringLiteral("Data: ") + column(field(page, Date), 10) + QStringLiteral("  Autore: ") +
           column(field(page, Author), 30) + QStringLiteral("  Titolo: ") + column(field(page, Title), 50) +
           QStringLiteral("  Note: ") + trim(field(page, Note));
}

// "Sì" (S, i grave) and "No", as a page's flag reads once trimmed.
inline const QString &yes()
{
    static const QString text = QStringLiteral("S") + QChar(char16_t(0xEC));
    return text;
}

inline const QString &no()
{
    static const QString text = QStringLiteral("No");
    return text;
}

// Pages made of short texts from the input, so that small inputs give
// archives of several pages whose lines and flags often coincide. A page
// starts blank or as a copy of the page before it; each field the input
// names gets a text, with its terminator when it fits.
inline Page pageFrom(FuzzedDataProvider &input, const Page *previous)
{
    Page page{};
    const unsigned char how = input.ConsumeIntegral<unsigned char>();
    if (previous && (how & 0x80))
        page = *previous;
    const int fields = how & 0x07;
    for (int i = 0; i <= fields && input.remaining_bytes() > 0; ++i) {
        const Place place = Fields[input.ConsumeIntegralInRange<size_t>(0, Fields.size() - 1)];
        const std::string text = input.ConsumeRandomLengthString(size_t(place.width));
        std::memset(page.data() + place.offset, 0, size_t(place.width));
        std::memcpy(page.data() + place.offset, text.data(), std::min(text.size(), size_t(place.width)));
    }
    return page;
}

inline std::vector<Page> pagesFrom(FuzzedDataProvider &input, int most)
{
    std::vector<Page> pages;
    const int count = input.ConsumeIntegralInRange<int>(0, most);
    for (int i = 0; i < count && input.remaining_bytes() > 0; ++i)
        pages.push_back(pageFrom(input, pages.empty() ? nullptr : &pages.back()));
    return pages;
}

inline QByteArray archiveOf(const std::vector<Page> &pages)
{
    QByteArray bytes;
    for (const Page &page : pages)
        bytes.append(page.data(), PageSize);
    return bytes;
}

// A text as a user may type it: any UTF-16 code units, lone surrogates
// included, or (more often) Latin-1 characters, so that letters, blanks and
// accents meet the fields' texts.
inline QString typedText(FuzzedDataProvider &input, size_t most)
{
    const bool wide = input.ConsumeIntegral<unsigned char>() < 40;
    const std::string bytes = input.ConsumeRandomLengthString(wide ? 2 * most : most);
    if (wide) {
        QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
        if (!text.isEmpty())
            std::memcpy(text.data(), bytes.data(), size_t(text.size()) * 2);
        return text;
    }
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

} // namespace ref
