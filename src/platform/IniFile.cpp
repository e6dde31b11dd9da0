#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "platform/SafeFile.h"

#include <QIODevice>
#include <QList>
#include <QStringDecoder>

#include <new>

namespace {

QString decode(QByteArrayView bytes)
{
    // A value may start with U+FEFF of its own: it is kept.
    auto toUtf16 =
        QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        return CodePage::fromCp1252(bytes);
    return text;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The part of a line between its first and last non-blank characters.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool isEmpty() const { return begin >= end; }
};

Span trimmed(const QByteArray &text, Span span)
{
    while (span.begin < span.end && isBlank(text[span.begin]))
        ++span.begin;
    while (span.end > span.begin && isBlank(text[span.end - 1]))
        --span.end;
    return span;
}

// Searches stay inside one line: a file of many lines is still read in one
// pass.
qsizetype firstIn(const QByteArray &text, Span span, char c)
{
    for (qsizetype i = span.begin; i < span.end; ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

qsizetype lastIn(const QByteArray &text, Span span, char c)
{
    for (qsizetype i = span.end - 1; i >= span.begin; --i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// One line of the file: its text, without the line end, and where the next
// line starts. A line ends at LF, CR LF or a lone CR; the last one may have
// no line end at all.
struct Line
{
    Span text;
    qsizetype next = 0;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    Span name;  // section or key name
    Span value; // key lines: the value, blanks around it excluded
};

QList<Line> parse(const QByteArray &text)
{
    QList<Line> lines;
    qsizetype at = 0;
    // A UTF-8 byte order mark at the start of the file is not part of the
    // first line's text.
    if (text.startsWith("\xEF\xBB\xBF"))
        at = 3;
    while (at < text.size()) {
        Line line;
        line.text.begin = at;
        while (at < text.size() && !isLineEnd(text[at]))
            ++at;
        line.text.end = at;
        if (at < text.size())
            at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        line.next = at;

        const Span content = trimmed(text, line.text);
        if (!content.isEmpty() && text[content.begin] == '[') {
            const qsizetype close = lastIn(text, content, ']');
            if (close > content.begin) {
                line.kind = Line::Kind::Section;
                line.name = trimmed(text, {content.begin + 1, close});
            }
        }
        const qsizetype equals = firstIn(text, content, '=');
        if (line.kind == Line::Kind::Other && equals >= 0) {
            line.name = trimmed(text, {content.begin, equals});
            if (!line.name.isEmpty()) {
                line.kind = Line::Kind::Key;
                line.value = trimmed(text, {equals + 1, line.text.end});
            }
        }
        lines.append(line);
    }
    return lines;
}

bool sameName(const QByteArray &text, Span span, const QString &name)
{
    return QString::compare(decode(QByteArrayView(text).sliced(span.begin, span.end - span.begin)), name,
                            Qt::CaseInsensitive) == 0;
}

// Where a key lies, as the Windows reader finds it: in the first section of
// that name only, and there the first key of that name.
struct Place
{
    qsizetype section = -1;  // line of the section header
    qsizetype lastLine = -1; // last non-blank line of that section
    qsizetype key = -1;      // line of the key
};

Place find(const QByteArray &text, const QList<Line> &lines, const QString &section, const QString &key)
{
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.kind == Line::Kind::Section) {
            if (place.section >= 0)
                break;
            if (sameName(text, line.name, section))
                place.section = place.lastLine = i;
            continue;
        }
        if (place.section < 0)
            continue;
        if (!trimmed(text, line.text).isEmpty())
            place.lastLine = i;
        if (place.key < 0 && line.kind == Line::Kind::Key && sameName(text, line.name, key))
            place.key = i;
    }
    return place;
}

// The line end the file already uses; a new file gets the Windows one.
QByteArray lineEndOf(const QByteArray &text)
{
    const qsizetype at = text.indexOf('\n');
    const qsizetype cr = text.indexOf('\r');
    if (cr >= 0 && (at < 0 || cr < at))
        return cr + 1 < text.size() && text[cr + 1] == '\n' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
    if (at >= 0)
        return QByteArrayLiteral("\n");
    return QByteArrayLiteral("\r\n");
}

// A value as it is written after "=": one line, and enclosed in double quotes
// when reading would otherwise drop something of it (blanks at its ends, or
// double quotes of its own at both ends).
QByteArray encodeValue(const QString &value)
{
    QString line = value;
    for (QChar &c : line) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    }
    QByteArray bytes = line.toUtf8();
    const bool quote = !bytes.isEmpty() && (isBlank(bytes.front()) || isBlank(bytes.back()) ||
                                            (bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"'));
    if (quote)
        bytes = '"' + bytes + '"';
    return bytes;
}

} // namespace

IniFile IniFile::load(const QString &path)
{
    IniFile file;
    try {
        QByteArray data;
        switch (SafeFile::readSmallRegularFile(path, MaxSize, data)) {
        case SafeFile::ReadResult::Read:
            file.m_text = data;
            break;
        case SafeFile::ReadResult::Missing:
            break;
        case SafeFile::ReadResult::Unreadable:
            file.m_unusable = true;
            break;
        }
    } catch (const std::bad_alloc &) {
        file.m_text = QByteArray();
        file.m_unusable = true;
    }
    return file;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    try {
        const QList<Line> lines = parse(m_text);
        const Place place = find(m_text, lines, section, key);
        if (place.key < 0)
            return {};
        Span value = lines[place.key].value;
        if (value.end - value.begin >= 2 && m_text[value.begin] == '"' && m_text[value.end - 1] == '"') {
            ++value.begin;
            --value.end;
        }
        return decode(QByteArrayView(m_text).sliced(value.begin, value.end - value.begin));
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    try {
        const QList<Line> lines = parse(m_text);
        const Place place = find(m_text, lines, section, key);
        const QByteArray encoded = encodeValue(value);
        QByteArray text = m_text;
        if (place.key >= 0) {
            // "key = old" becomes "key = new": the key's spelling and the
            // spacing around "=" stay.
            const Line &line = lines[place.key];
            text.replace(line.value.begin, line.text.end - line.value.begin, encoded);
        } else {
            const QByteArray lineEnd = lineEndOf(m_text);
            const QByteArray entry = key.toUtf8() + '=' + encoded + lineEnd;
            if (place.section >= 0) {
                const Line &last = lines[place.lastLine];
                // The section's last line may be the file's last, without a
                // line end of its own.
                const QByteArray before = last.next == last.text.end ? lineEnd : QByteArray();
                text.insert(last.next, before + entry);
            } else {
                if (!text.isEmpty() && !isLineEnd(text.back()))
                    text += lineEnd;
                text += '[' + section.toUtf8() + ']' + lineEnd + entry;
            }
        }
        m_text.swap(text);
    } catch (const std::bad_alloc &) {
        m_unusable = true;
    }
}

void IniFile::save(const QString &path) const
{
    if (m_unusable)
        throw IoError(
            QStringLiteral("Il file %1 non è stato letto: non viene riscritto, per non perderne il contenuto.")
                .arg(path));
    // A larger file would not be read back.
    if (m_text.size() > MaxSize)
        throw IoError(QStringLiteral("Il file %1 diventerebbe troppo grande.").arg(path));
    SafeFile::replaceFile(path, [this, &path](QIODevice &device) {
        if (device.write(m_text) != m_text.size())
            throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, device.errorString()));
    });
}
