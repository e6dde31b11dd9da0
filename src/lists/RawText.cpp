#include "lists/RawText.h"

#include "platform/CodePage.h"

#include <cstring>

namespace RawText {

QByteArrayView trimmed(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && static_cast<unsigned char>(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= 32)
        --end;
    return bytes.sliced(begin, end - begin);
}

QString asciiLower(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return result;
}

QByteArray asciiLower(QByteArrayView bytes)
{
    QByteArray result(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        result[i] = asciiLower(bytes[i]);
    return result;
}

std::optional<QByteArray> exactCp1252(const QString &text)
{
    // The decoding is one-to-one, so a text survives the round trip exactly
    // when every one of its characters belongs to the code page.
    QByteArray bytes = CodePage::toCp1252(text);
    if (CodePage::fromCp1252(bytes) != text)
        return std::nullopt;
    return bytes;
}

bool containsFolded(QByteArrayView haystack, QByteArrayView needle)
{
    const qsizetype n = needle.size();
    if (n == 0 || n > haystack.size())
        return false;
    // Candidates are found by the first byte in either case; only they are
    // compared further, so nothing is copied or folded ahead.
    const char first = needle[0];
    const char firstUpper = (first >= 'a' && first <= 'z') ? char(first - ('a' - 'A')) : first;
    const char *h = haystack.data();
    const qsizetype last = haystack.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (h[i] != first && h[i] != firstUpper)
            continue;
        qsizetype k = 1;
        while (k < n && asciiLower(h[i + k]) == needle[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace RawText
