/*
 * Trims and upper-cases by character code alone, so the locale has no influence.
 */
#include "platform/Text.h"

QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    // Stops at begin, so a text of blanks alone gives an empty result.
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString AsciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}
