/*
 * Turns text into scrambled hexadecimal digits and back, one byte per character. Both directions
 * start from the same key and step it with nextKey on the scrambled byte, which the writer has
 * just made and the reader has just parsed, so their keys stay equal at each position.
 */
#include "access/Crypt.h"

#include <QList>

namespace {
// The same three values must serve every reader and writer of the form.
constexpr quint16 StartKey = 0x5A3C;
constexpr quint16 Multiplier = 0xC1D5;
constexpr quint16 Addend = 0x2E47;

quint16 nextKey(quint16 key, quint8 scrambled)
{
    // The sum is widened to 32 bits because the product can pass the range of int; the largest,
    // 65790 * 0xC1D5 + 0x2E47, still fits. The cast then keeps the low 16 bits.
    return quint16((quint32(scrambled) + key) * Multiplier + Addend);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

QString ScrambleText(const QString &text)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString result;
    result.reserve(text.size() * 2);
    quint16 key = StartKey;
    for (const QChar c : text) {
        const quint8 plain = quint8(c.unicode() & 0xFF);
        // For "AA", 0x41 ^ 0x5A gives 1B and the key becomes 0xEFAA; then 0x41 ^ 0xEF gives AE, so
        // the result is "1BAE".
        const quint8 scrambled = quint8(plain ^ (key >> 8));
        result += QChar(Digits[scrambled >> 4]);
        result += QChar(Digits[scrambled & 0x0F]);
        key = nextKey(key, scrambled);
    }
    return result;
}

QString UnscrambleText(const QString &hex)
{
    // Every pair is read before anything is decoded: a bad pair anywhere
    // means no text at all.
    const qsizetype count = hex.size() / 2;
    QList<quint8> bytes;
    bytes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const int high = hexDigit(hex.at(2 * i));
        const int low = hexDigit(hex.at(2 * i + 1));
        if (high < 0 || low < 0)
            throw UnscrambleError();
        bytes.append(quint8(high * 16 + low));
    }
    QString result;
    result.reserve(count);
    quint16 key = StartKey;
    for (const quint8 scrambled : bytes) {
        result += QChar(char16_t(scrambled ^ (key >> 8)));
        key = nextKey(key, scrambled);
    }
    return result;
}
