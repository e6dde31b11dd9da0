#include "platform/FormatSettings.h"

#include <QLocale>

namespace {

bool applied = false;

QChar localeDateSeparator()
{
    const QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat);
    for (const QChar c : pattern) {
        // A pattern such as "d MMM yyyy" has no separator of its own.
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'' && c != u',')
            return c;
    }
    return u'/';
}

} // namespace

namespace FormatSettings {

void apply()
{
    if (applied)
        return;
    // Number formatting through QLocale() follows the Italian conventions,
    // which give the comma as decimal separator.
    QLocale locale(QLocale::Italian, QLocale::Italy);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
    applied = true;
}

bool isApplied()
{
    return applied;
}

QString shortDateFormat()
{
    const QChar sep = localeDateSeparator();
    return QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yyyy");
}

QString formatShortDate(const QDate &date)
{
    return date.toString(shortDateFormat());
}

QChar decimalSeparator()
{
    return QLocale().decimalPoint().at(0);
}

} // namespace FormatSettings
