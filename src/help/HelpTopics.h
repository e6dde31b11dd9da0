#pragma once

#include <QString>
#include <QStringList>

// The help topics shown by the help window: plain texts, no widgets.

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

HelpTopicText topic(HelpTopic topic);

// Joins paragraphs the way the help window shows them.
QString joinParagraphs(const QStringList &paragraphs);

// The hub's topic names the password of the very first access; the text is
// built for a given one so that any build setting reads correctly.
HelpTopicText overviewTopic(const QString &initialPassword);

// The full user guide, a file the installation supplies (beside the program,
// or in the installed shared data), and the command that hands it to the
// desktop: its path enclosed in double quotes.
inline constexpr char GuideFileName[] = "Guida.pdf";
QString guideCommand();

} // namespace HelpTopics
