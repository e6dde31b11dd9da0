#pragma once

#include <QString>
#include <QStringList>

// The help topics shown by the help window, and the links of the
// information and credits windows: plain texts, no widgets.

// The three topics; the three screens that deal with diaries and pages
// share one.
enum class HelpTopic {
    Avvio,       // the hub: "Uno sguardo a Ombrivo"
    Diari,       // create diary, open diary, page editor: "Gestione dei diari"
    Esportazione // the spreadsheet export
};

struct HelpTopicText
{
    QString title;
    QStringList paragraphs;

    // The paragraphs with one empty line between them (CR LF CR LF) and
    // nothing before the first or after the last.
    QString text() const;
};

namespace HelpTopics {

HelpTopicText Topic(HelpTopic topic);

// Joins paragraphs the way the help window shows them.
QString JoinParagraphs(const QStringList &paragraphs);

// The hub's topic names the password of the very first access; the text is
// built for a given one so that any build setting reads correctly.
HelpTopicText OverviewTopic(const QString &initialPassword);

// The full user guide, a file the installation supplies (beside the program,
// or in the installed shared data), and the command that hands it to the
// desktop: its path enclosed in double quotes.
inline constexpr char GuideFileName[] = "Guida.pdf";
QString GuideCommand();

} // namespace HelpTopics

// The links of the information and credits windows.
namespace InfoLinks {

inline constexpr char MailSubject[] = "Software Ombrivo";
inline constexpr char MailBody[] = "Salve, desidererei avere le seguenti informazioni sul software in oggetto:";

// The mail link enclosed in double quotes, subject and body as they stand:
// the desktop's mail handler receives them unencoded.
QString MailLink(const QString &address);
QString SupportMailLink(); // for the support address of the build

QString SupportMailAddress();
QString WebSiteAddress();

// The maker's copyright notice, in the caption of the credits window.
inline constexpr char CopyrightNotice[] = "© Gli autori di Ombrivo";

// The web address without its scheme, as the credits window shows it.
QString HostName(const QString &webAddress);
QString WebSiteHostName();

} // namespace InfoLinks
