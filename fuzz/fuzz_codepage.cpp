// The Windows-1252 conversion both ways: every byte decodes to one
// character and encoding gives the bytes back; any text encodes to one byte
// per character (a surrogate pair counts as one), keeping what the code
// page holds and putting a best fit or '?' for the rest.

#include "FuzzSupport.h"

#include "platform/CodePage.h"

#include <cstdint>

namespace {

void checkBytes(QByteArrayView bytes)
{
    const QString text = CodePage::fromCp1252(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes[i]);
        const char16_t c = text.at(i).unicode();
        FUZZ_CHECK(!QChar::isSurrogate(c));
        if (byte < 0x80 || byte >= 0xA0)
            FUZZ_CHECK(c == byte);
    }
    FUZZ_CHECK(CodePage::toCp1252(text) == bytes);
}

bool heldByCodePage(char16_t c)
{
    return CodePage::fromCp1252(CodePage::toCp1252(QString(QChar(c)))) == QString(QChar(c));
}

void checkText(const QString &text)
{
    const QByteArray bytes = CodePage::toCp1252(text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++at) {
        FUZZ_CHECK(at < bytes.size());
        const char16_t c = text.at(i).unicode();
        const uchar out = uchar(bytes[at]);
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            FUZZ_CHECK(out == '?');
            ++i;
        } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            FUZZ_CHECK(out == c);
        } else if (c >= 0x80 && c <= 0x9F) {
            // The control characters of this range keep their code, as the
            // Windows conversion does, even where the code page puts a
            // printable character at that byte.
            FUZZ_CHECK(out == c);
        } else if (heldByCodePage(c)) {
            FUZZ_CHECK(CodePage::fromCp1252(QByteArrayView(bytes).sliced(at, 1)) == QString(QChar(c)));
        } else {
            // A best fit is a character of its own that the code page holds,
            // never a control character or a byte of the 0x80-0x9F range.
            FUZZ_CHECK(out >= 0x20 && out != 0x7F && (out < 0x80 || out >= 0xA0));
        }
    }
    FUZZ_CHECK(at == bytes.size());
    // What was encoded is a text of the code page: a second pass changes
    // nothing.
    FUZZ_CHECK(CodePage::toCp1252(CodePage::fromCp1252(bytes)) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkBytes(fuzz::bytesOf(data, size));
    // The same input read as UTF-16 code units, lone surrogates included.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);
    checkText(text);
    checkText(QString::fromUtf8(fuzz::bytesOf(data, size)));
    return 0;
}
