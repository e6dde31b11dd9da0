// The INI reader and writer on any file: a value written reads back as it
// was given (line breaks and NULs as blanks), in memory and from the saved
// file; another key keeps its value; and saving changes the bytes of one
// line at most: whatever the old file held outside that line stays.
//
// Input: one byte choosing the key written, one choosing the other key
// looked at, the value up to the first NUL byte, then the file.

#include "FuzzSupport.h"

#include "platform/IniFile.h"
#include "platform/IoError.h"

#include <cstdint>

namespace {

struct Name
{
    QString section;
    QString key;
};

// Both files the program keeps use a few fixed names; spellings that differ
// only in case name the same key.
const Name Names[] = {
    {QStringLiteral("Accesso"), QStringLiteral("Valore")},
    {QStringLiteral("ACCESSO"), QStringLiteral("valore")},
    {QStringLiteral("Accesso"), QStringLiteral("Altro")},
    {QStringLiteral("Impostazioni"), QStringLiteral("Autore")},
    {QStringLiteral("Impostazioni"), QStringLiteral("Luogo")},
    {QStringLiteral("Nuova"), QStringLiteral("Chiave")},
};
constexpr int NameCount = int(sizeof(Names) / sizeof(Names[0]));

bool sameName(const Name &a, const Name &b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0 && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

QString expectedValue(QString value)
{
    for (QChar &c : value) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    }
    return value;
}

// The bytes the old file lost: what lies between the longest common start
// and the longest common end of the two files.
QByteArrayView removedPart(QByteArrayView before, QByteArrayView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return before.sliced(start, before.size() - end - start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const Name &written = Names[data[0] % NameCount];
    const Name &other = Names[data[1] % NameCount];
    const QByteArrayView rest = fuzz::bytesOf(data + 2, size - 2);
    const qsizetype nul = rest.indexOf('\0');
    const QByteArrayView valueBytes = nul < 0 ? rest : rest.first(nul);
    const QByteArrayView before = nul < 0 ? QByteArrayView() : rest.sliced(nul + 1);
    if (before.size() > IniFile::MaxSize / 2)
        return 0;
    // Also values that are not UTF-8 (read as Windows-1252) and a NUL: the
    // second byte's high bit picks the reading.
    QString value = data[1] & 0x80 ? QString::fromLatin1(valueBytes) : QString::fromUtf8(valueBytes);
    if (data[0] & 0x80)
        value.append(QChar(0));

    const QString path = fuzz::scratchFile(QStringLiteral("file.ini"));
    fuzz::writeFile(path, before);
    const IniFile original = IniFile::load(path);
    const QString otherBefore = original.value(other.section, other.key);

    IniFile file = IniFile::load(path);
    file.setValue(written.section, written.key, value);
    const QString expected = expectedValue(value);
    FUZZ_CHECK(file.value(written.section, written.key) == expected);
    try {
        file.save(path);
    } catch (const IoError &) {
        FUZZ_CHECK(false);
    }

    const QByteArray after = fuzz::readFile(path);
    const IniFile reread = IniFile::load(path);
    FUZZ_CHECK(reread.value(written.section, written.key) == expected);
    if (!sameName(written, other))
        FUZZ_CHECK(reread.value(other.section, other.key) == otherBefore);

    const QByteArrayView removed = removedPart(before, after);
    FUZZ_CHECK(!removed.contains('\n') && !removed.contains('\r'));
    // Writing the same value again changes nothing.
    IniFile again = IniFile::load(path);
    again.setValue(written.section, written.key, value);
    again.save(path);
    FUZZ_CHECK(fuzz::readFile(path) == after);
    return 0;
}
