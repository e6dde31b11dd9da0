#pragma once

#include <QString>

// The links of the information and credits windows.
namespace InfoLinks {

inline constexpr char MailSubject[] = "Software Ombrivo";
inline constexpr char MailBody[] = "Salve, desidererei avere le seguenti informazioni sul software in oggetto:";

// The mail link enclosed in double quotes, subject and body as they stand:
// the desktop's mail handler receives them unencoded.
QString mailLink(const QString &address);
QString supportMailLink(); // for the support address of the build

QString supportMailAddress();
QString webSiteAddress();

// The maker's copyright notice, in the caption of the credits window.
inline constexpr char CopyrightNotice[] = "© Gli autori di Ombrivo";

// The web address without its scheme, as the credits window shows it.
QString hostName(const QString &webAddress);
QString webSiteHostName();

} // namespace InfoLinks
