/*
 * Keeps a plain-text edit within a stored-size limit by checking insertions before they happen.
 * Typed keys, input-method commits and pasted or dropped text each come through their own
 * override, which asks room() or fitting() what still fits. Sizes come from the function given to
 * setLimit, applied to text whose breaks are normalised to one character. With a negative limit,
 * the default, nothing is measured.
 */
#include "widgets/LimitedTextEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Line breaks of any kind become the edit's own.
QString normalisedBreaks(QString text)
{
    // The pair goes first; otherwise each CR LF would turn into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

LimitedTextEdit::LimitedTextEdit(QWidget *parent) : QPlainTextEdit(parent) {}

void LimitedTextEdit::setLimit(qsizetype maxStoredBytes, StoredSize storedSize)
{
    m_limit = maxStoredBytes;
    m_storedSize = std::move(storedSize);
}

QString LimitedTextEdit::exactText() const
{
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += u'\n';
        text += block.text();
    }
    return normalisedBreaks(text);
}

qsizetype LimitedTextEdit::room() const
{
    if (m_limit < 0)
        return std::numeric_limits<qsizetype>::max();
    // The selection is about to be replaced, so its bytes count as free: with a limit of 100, 90
    // used and 20 selected, the room is 100 - 70 = 30.
    const qsizetype used = m_storedSize(exactText()) - m_storedSize(normalisedBreaks(textCursor().selectedText()));
    return std::max<qsizetype>(0, m_limit - used);
}

// The longest start of the text that fits the room left, never splitting a
// surrogate pair.
QString LimitedTextEdit::fitting(const QString &text) const
{
    const qsizetype available = room();
    if (m_limit < 0 || m_storedSize(text) <= available)
        return text;
    // Binary search over the prefix length, which relies on longer prefixes never measuring
    // smaller. Rounding mid up keeps it moving: with low 3 and high 4, mid is 4, where rounding
    // down would give 3 again and could loop forever.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (m_storedSize(text.left(mid)) <= available)
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    return text.left(low);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_limit >= 0) {
        QString typed;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        else if (!event->text().isEmpty() && (event->text().at(0).isPrint() || event->text() == u"\t") &&
                 !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            typed = event->text();
        if (!typed.isEmpty() && m_storedSize(typed) > room()) {
            event->accept(); // a key that does not fit is refused
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_limit >= 0 && !event->commitString().isEmpty()) {
        const QString commit = normalisedBreaks(event->commitString());
        const QString kept = fitting(commit);
        if (kept != commit) {
            // A new event carries the shortened commit and keeps the preedit text, attributes and
            // replacement range.
            QInputMethodEvent cut(event->preeditString(), event->attributes());
            cut.setCommitString(kept, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&cut);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (m_limit < 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString kept = fitting(normalisedBreaks(source->text()));
    // When nothing fits, the selection stays as it is.
    if (!kept.isEmpty())
        textCursor().insertText(kept);
}
