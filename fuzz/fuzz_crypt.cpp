// The unscrambler on any text: a text whose pairs are all hexadecimal
// digits unscrambles to one character per pair, and scrambling that gives
// the digits back (in upper case); any other pair is refused. Scrambling
// any text and unscrambling it gives the text back, each character cut to
// its low 8 bits.

#include "FuzzSupport.h"

#include "access/Crypt.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

void checkUnscramble(const QString &hex)
{
    const qsizetype pairs = hex.size() / 2;
    const QString digits = hex.left(pairs * 2);
    const bool valid = std::all_of(digits.cbegin(), digits.cend(), isHexDigit);
    QString plain;
    try {
        plain = UnscrambleText(hex);
    } catch (const UnscrambleError &) {
        FUZZ_CHECK(!valid);
        return;
    }
    FUZZ_CHECK(valid);
    FUZZ_CHECK(plain.size() == pairs);
    for (const QChar c : plain)
        FUZZ_CHECK(c.unicode() <= 0xFF);
    FUZZ_CHECK(ScrambleText(plain) == digits.toUpper());
}

void checkScramble(const QString &text)
{
    const QString hex = ScrambleText(text);
    FUZZ_CHECK(hex.size() == text.size() * 2);
    for (const QChar c : hex)
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    QString low = text;
    for (QChar &c : low)
        c = QChar(char16_t(c.unicode() & 0xFF));
    FUZZ_CHECK(UnscrambleText(hex) == low);
    FUZZ_CHECK(UnscrambleText(hex.toLower()) == low);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    checkUnscramble(QString::fromLatin1(bytes));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, (size / 2) * 2);
    checkUnscramble(units);
    checkScramble(units);
    checkScramble(QString::fromLatin1(bytes));
    return 0;
}
