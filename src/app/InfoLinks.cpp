/*
 * Puts together quoted mail links and address texts from the build's settings; nothing is stored,
 * so each call builds its string anew.
 */
#include "app/InfoLinks.h"

#include "BuildSettings.h"

#include <QRegularExpression>

namespace InfoLinks {

QString mailLink(const QString &address)
{
    return u'"' + QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + QString::fromUtf8(MailSubject) +
           QStringLiteral("&body=") + QString::fromUtf8(MailBody) + u'"';
}

QString supportMailLink()
{
    return mailLink(supportMailAddress());
}

QString supportMailAddress()
{
    return QString::fromUtf8(BuildSettings::SupportMail);
}

QString webSiteAddress()
{
    return QString::fromUtf8(BuildSettings::WebSite);
}

QString hostName(const QString &webAddress)
{
    QString host = webAddress.trimmed();
    const qsizetype scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        host.remove(0, scheme + 3);
    const qsizetype end = host.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        host.truncate(end);
    return host;
}

QString webSiteHostName()
{
    return hostName(webSiteAddress());
}

} // namespace InfoLinks
