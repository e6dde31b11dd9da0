/*
 * Converts between UTF-16 text and Windows-1252 bytes. ASCII and 0xA0-0xFF have the same value on
 * both sides; 0x80-0x9F go through the High table, searched in one direction and indexed in the
 * other. What has no byte of its own is left to bestFit().
 */
#include "platform/CodePage.h"

#include <array>

namespace {

// The bytes 0x80-0x9F; the five that Windows-1252 leaves undefined map to
// the control character of the same code, as Windows does.
constexpr std::array<char16_t, 32> High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The position in the table is the byte's distance from 0x80: the euro sign 0x20AC is entry 0 and
// gives 0x80, 0x0178 is entry 31 and gives 0x9F. -1 means not in the table.
int encodeHigh(char16_t c)
{
    for (int i = 0; i < 32; ++i) {
        if (High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

char bestFit(char32_t c)
{
    switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2212:
        return '-';
    case 0x2032:
        return '\'';
    case 0x2033:
        return '"';
    case 0x00A0:
        return ' ';
    default:
        break;
    }
    // Letters with diacritics outside the code page keep their base letter.
    if (c < 0x10000) {
        // Only the first unit of the decomposition is kept: U+0101 splits into a and U+0304 and
        // gives a. A letter without a decomposition, such as U+0142, ends as a question mark.
        const QString decomposed = QChar(char16_t(c)).decomposition();
        if (!decomposed.isEmpty()) {
            const char16_t base = decomposed.at(0).unicode();
            if (base < 0x80)
                return char(base);
            if (base >= 0xA0 && base <= 0xFF)
                return char(base);
        }
    }
    return '?';
}

} // namespace

namespace CodePage {

QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        // A lone surrogate does not match here; it falls through to bestFit() and also gives one
        // question mark.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i; // one character outside the code page, one question mark
            out.append('?');
            continue;
        }
        const int high = encodeHigh(c);
        if (high >= 0)
            out.append(char(high));
        else if (c >= 0x80 && c <= 0x9F)
            out.append(char(c));
        else
            out.append(bestFit(c));
    }
    return out;
}

QString fromCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Unsigned, since a plain char may be negative from 0x80 up and would miss the range test.
        // One byte gives one unit, so the uninitialised string is filled completely.
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = QChar((b >= 0x80 && b <= 0x9F) ? High[b - 0x80] : char16_t(b));
    }
    return out;
}

} // namespace CodePage
