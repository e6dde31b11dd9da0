/*
 * Pins the help texts themselves, without a window: titles, paragraph counts, wording, the way
 * paragraphs are joined, and the command that opens the guide. Diary and export paragraphs are
 * checked either word for word or by their opening and key phrases, and the two tables together
 * cover each of them once. The hub's copy of the diary paragraphs is compared with the diary
 * topic, so its wording is written down only where it differs. The password in the hub text and
 * the folder of the guide are inputs, and get tests of their own.
 */
#include "support/Fixtures.h"

#include "BuildSettings.h"
#include "help/HelpTopics.h"

#include <QTest>

using namespace fixtures;

// Lets HelpTopic be a column type in the test tables below.
Q_DECLARE_METATYPE(HelpTopic)

namespace {

// The first CR LF ends the paragraph's line and the second makes the empty line. The help window
// shows the same gap as two LF, because a text edit returns its breaks that way.
const QString Separator = QStringLiteral("\r\n\r\n");

// The two phrases in which the hub's copy of the diary paragraphs differs.
const QString DiariFirst = QStringLiteral("consente di creare un numero illimitato di archivi");
// Neither phrase of a pair contains the other, so finding one and missing the other tells the two
// wordings apart.
const QString AvvioFirst = QStringLiteral("consente di creare gli archivi");
const QString DiariFourth = QStringLiteral("nell'apposita casella di testo");
const QString AvvioFourth = QStringLiteral("nell'apposito campo di testo");

} // namespace

// QTest calls each slot that does not end in _data as a test, after first calling the _data slot
// of the same name, if there is one, to fill its table. A renamed test must therefore be renamed
// together with its table.
class TestHelpTopics : public QObject
{
    Q_OBJECT

private slots:
    void titlesAndCounts_data();
    void titlesAndCounts();
    void textJoinsParagraphs_data();
    void textJoinsParagraphs();
    void joinOfFewParagraphs();
    void quotedParagraphs_data();
    void quotedParagraphs();
    void toldParagraphsOpenWithTheirWords_data();
    void toldParagraphsOpenWithTheirWords();
    void hubRepeatsDiaryParagraphsWithTwoWordings();
    void hubNamesInitialPassword();
    void hubNamesBuildPassword();
    void guideCommandQuotesPathInProgramFolder();
    void guideCommandReadsInstalledGuide();
};

void TestHelpTopics::titlesAndCounts_data()
{
    QTest::addColumn<HelpTopic>("topic");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("count");
    // The hub's 15 are an opening paragraph, the 11 of the diary topic and 3 closing ones about
    // the password, USB sticks and a summary. Adding a paragraph to the diary topic therefore
    // changes both counts, and the 11 in hubRepeatsDiaryParagraphsWithTwoWordings() as well.
    QTest::newRow("hub") << HelpTopic::Avvio << QStringLiteral("Uno sguardo a Ombrivo") << 15;
    QTest::newRow("diaries") << HelpTopic::Diari << QStringLiteral("Gestione dei diari") << 11;
    QTest::newRow("export") << HelpTopic::Esportazione << QStringLiteral("Esportazione diario in Microsoft Excel") << 3;
}

void TestHelpTopics::titlesAndCounts()
{
    QFETCH(HelpTopic, topic);
    QFETCH(QString, title);
    QFETCH(int, count);
    const HelpTopicText t = HelpTopics::topic(topic);
    QCOMPARE(t.title, title);
    QCOMPARE(t.paragraphs.size(), count);
}

// Shares the table above, so a topic added there is tested for its joined text too. The title
// column is simply not fetched.
void TestHelpTopics::textJoinsParagraphs_data()
{
    titlesAndCounts_data();
}

void TestHelpTopics::textJoinsParagraphs()
{
    QFETCH(HelpTopic, topic);
    QFETCH(int, count);
    const HelpTopicText t = HelpTopics::topic(topic);
    const QString text = t.text();

    // No empty line at either end, none inside a paragraph, and exactly one
    // empty line between two paragraphs.
    QVERIFY(!text.startsWith(u'\r') && !text.startsWith(u'\n') && !text.startsWith(u' '));
    QVERIFY(!text.endsWith(u'\r') && !text.endsWith(u'\n') && !text.endsWith(u' '));
    // A third break after a separator would show as two empty lines in a row.
    QVERIFY(!text.contains(QStringLiteral("\r\n\r\n\r")));
    QCOMPARE(text.count(Separator), count - 1);
    // Each separator holds two CR and two LF, so for the hub 14 separators account for 28 of each.
    // One more would mean a break inside a paragraph, which the separator count alone does not
    // reveal.
    QCOMPARE(text.count(u'\r'), 2 * (count - 1));
    QCOMPARE(text.count(u'\n'), 2 * (count - 1));
    const QStringList split = text.split(Separator);
    // Splitting has to give back the very list that was joined; a paragraph containing the
    // separator would come back as two.
    QCOMPARE(split, t.paragraphs);
    for (const QString &paragraph : split) {
        QVERIFY(!paragraph.trimmed().isEmpty());
        // Blanks at the ends of a paragraph next to a separator would not show up in the checks on
        // the whole text.
        QCOMPARE(paragraph, paragraph.trimmed());
    }
}

// The separator goes between paragraphs and not after each one: none for an empty list or a single
// paragraph, two for three paragraphs.
void TestHelpTopics::joinOfFewParagraphs()
{
    QCOMPARE(HelpTopics::joinParagraphs({}), QString());
    QCOMPARE(HelpTopics::joinParagraphs({QStringLiteral("Uno")}), QStringLiteral("Uno"));
    QCOMPARE(HelpTopics::joinParagraphs({QStringLiteral("Uno"), QStringLiteral("Due"), QStringLiteral("Tre")}),
             QStringLiteral("Uno\r\n\r\nDue\r\n\r\nTre"));
}

// Paragraphs compared in full, character by character, so a change of wording in the help must be
// made here too. Adjacent literals are joined as they stand, which is why the pieces end in a
// space.
void TestHelpTopics::quotedParagraphs_data()
{
    QTest::addColumn<HelpTopic>("topic");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("paragraph");
    const HelpTopic d = HelpTopic::Diari;
    // Row names count paragraphs from 1 and the index column from 0, so "diaries 2" is index 1.
    QTest::newRow("diaries 2") << d << 1
                               << QStringLiteral(
                                      "Quando si crea una nuovo archivio si genera un database nella cartella del "
                                      "programma caratterizzato dall'estensione DIA. Ogni archivio potrà contenere un "
                                      "numero illimitato di schede, corrispondenti alle pagine del diario creato.");
    QTest::newRow("diaries 3") << d << 2
                               << QStringLiteral(
                                      "Per individuare il diario creato senza possibilità di errore, è buona norma "
                                      "assegnargli un nome il più possibile indicativo utilizzando parole chiave che "
                                      "suggeriscano, ad esempio, gli argomenti trattati nelle sue pagine e l'anno in "
                                      "cui è stato creato.");
    QTest::newRow("diaries 5") << d << 4
                               << QStringLiteral(
                                      "L'icona del cestino consente di eliminare il diario selezionato. Questa "
                                      "funzione va utilizzata con molta cautela dal momento che un archivio eliminato "
                                      "non può essere recuperato.");
    QTest::newRow("diaries 6") << d << 5
                               << QStringLiteral(
                                      "Per compilare una nuova scheda, bisogna fare clic sul pulsante Nuovo, compilare "
                                      "i campi di testo e premere Salva. Si tenga presente che i campi riguardanti il "
                                      "titolo della pagina del diario, l'autore e la data di compilazione sono a "
                                      "compilazione obbligatoria.");
    QTest::newRow("diaries 9") << d << 8
                               << QStringLiteral(
                                      "La casella Completato va spuntata per annotare che la pagina del diario è stata "
                                      "ultimata. Il pulsante con l'icona del visto consente di visualizzare l'elenco "
                                      "di tutte le pagine da completare.");
    QTest::newRow("diaries 10") << d << 9
                                << QStringLiteral(
                                       "In ogni momento si può visualizzare l'anteprima della pagina del diario aperta "
                                       "al momento o stamparla su carta. Si tenga presente che la visualizzazione "
                                       "dell'anteprima e la stampa sono possibili solo quando il testo riservato non è "
                                       "nascosto.");
    const HelpTopic e = HelpTopic::Esportazione;
    QTest::newRow("export 1") << e << 0
                              << QStringLiteral(
                                     "Il pulsante Esporta archivio consente di esportare il diario in un foglio di "
                                     "lavoro di Microsoft Excel, che potrà essere aperto con qualsiasi software in "
                                     "grado di gestire i file in formato XLS (ad esempio, con Open Office, Libre "
                                     "Office o Microsoft Office).");
    QTest::newRow("export 3") << e << 2
                              << QStringLiteral("A questo punto è sufficiente salvare il file sul proprio disco fisso "
                                                "assegnandogli un nome qualsiasi.");
}

void TestHelpTopics::quotedParagraphs()
{
    QFETCH(HelpTopic, topic);
    QFETCH(int, index);
    QFETCH(QString, paragraph);
    // value() gives an empty string for an index past the end, so a missing paragraph is reported
    // as a failed comparison instead of stopping the program.
    QCOMPARE(HelpTopics::topic(topic).paragraphs.value(index), paragraph);
}

// The paragraphs not quoted in full: each row gives the exact opening and the phrases that must
// occur somewhere after or within it. The diary and export rows are those missing from
// quotedParagraphs_data(); of the hub, only the first and the last three are listed, as the others
// are compared with the diary topic.
void TestHelpTopics::toldParagraphsOpenWithTheirWords_data()
{
    QTest::addColumn<HelpTopic>("topic");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QStringList>("mentions");
    const HelpTopic d = HelpTopic::Diari;
    const HelpTopic a = HelpTopic::Avvio;
    QTest::newRow("diaries 1") << d << 0
                               << QStringLiteral("L'app Creazione nuovo diario consente di creare un numero "
                                                 "illimitato di archivi")
                               << QStringList{QStringLiteral("Crea nuovo diario")};
    QTest::newRow("diaries 4") << d << 3
                               << QStringLiteral("Una volta indicato il nome del diario nell'apposita casella di testo")
                               << QStringList{QStringLiteral("Applica e chiudi"),
                                              QStringLiteral("Apri diario esistente"), QStringLiteral("Apri archivio")};
    QTest::newRow("diaries 7") << d << 6
                               << QStringLiteral("Le singole pagine di ogni diario possono essere visualizzate a "
                                                 "schermo o stampate su carta")
                               << QStringList{QStringLiteral("Nascondi testo"), QStringLiteral("password")};
    QTest::newRow("diaries 8") << d << 7
                               << QStringLiteral("Il pulsante Trova consente di effettuare una ricerca fra le pagine "
                                                 "del diario")
                               << QStringList{QStringLiteral("doppio clic")};
    QTest::newRow("diaries 11") << d << 10
                                << QStringLiteral("E' inoltre possibile esportare le pagine del diario in un foglio di "
                                                  "Microsoft Excel")
                                << QStringList{QStringLiteral("testo riservato"), QStringLiteral("XLS"),
                                               QStringLiteral("Libre Office")};
    QTest::newRow("export 2") << HelpTopic::Esportazione << 1
                              << QStringLiteral("Dopo aver aperto la finestra contenente la griglia dei dati")
                              << QStringList{QStringLiteral("Excel"), QStringLiteral("XLS")};
    QTest::newRow("hub 1") << a << 0
                           << QStringLiteral("Ombrivo è un software rivolto a chiunque abbia bisogno di tenere "
                                             "traccia")
                           << QStringList{QStringLiteral("password")};
    QTest::newRow("hub 13") << a << 12
                            << QStringLiteral("L'accesso al software è protetto da una password aggiornabile "
                                              "dall'utente")
                            << QStringList{QStringLiteral("senza le virgolette"), QStringLiteral("testo nascosto")};
    QTest::newRow("hub 14") << a << 13 << QStringLiteral("Ombrivo può essere utilizzato anche su chiavetta USB")
                            << QStringList{QStringLiteral("copia di sicurezza")};
    // With no phrases listed, only the opening and the length are checked.
    QTest::newRow("hub 15") << a << 14 << QStringLiteral("Ombrivo è quindi la soluzione ideale") << QStringList{};
}

void TestHelpTopics::toldParagraphsOpenWithTheirWords()
{
    QFETCH(HelpTopic, topic);
    QFETCH(int, index);
    QFETCH(QString, opening);
    QFETCH(QStringList, mentions);
    const QString paragraph = HelpTopics::topic(topic).paragraphs.value(index);
    QVERIFY2(paragraph.startsWith(opening), qPrintable(paragraph));
    // The paragraph has to go on after its opening. For "hub 15" the opening has 36 characters, so
    // at least 57 are needed.
    QVERIFY(paragraph.size() > opening.size() + 20);
    // Order does not matter but case does, and the message names the phrase that is missing.
    for (const QString &mention : mentions)
        QVERIFY2(paragraph.contains(mention), qPrintable(mention));
}

// Keeps the two copies of the diary text in step: a correction made in only one of them fails
// here.
void TestHelpTopics::hubRepeatsDiaryParagraphsWithTwoWordings()
{
    const QStringList diari = HelpTopics::topic(HelpTopic::Diari).paragraphs;
    // Leaves out the hub's first paragraph and its last three, so hub[0] pairs with diari[0] and
    // hub[3], the hub's fifth paragraph, with diari[3].
    const QStringList hub = HelpTopics::topic(HelpTopic::Avvio).paragraphs.mid(1, 11);
    // Has to come before the indexing below: mid() returns fewer items when the hub is too short,
    // and a failed comparison ends the test here.
    QCOMPARE(hub.size(), diari.size());

    // Each topic must have its own wording. The comparison at the end would not notice a hub that
    // already used the diary's phrase, since the replacement would then have nothing to do.
    QVERIFY(diari[0].contains(DiariFirst));
    QVERIFY(!diari[0].contains(AvvioFirst));
    QVERIFY(hub[0].contains(AvvioFirst));
    QVERIFY(!hub[0].contains(DiariFirst));
    QVERIFY(diari[3].contains(DiariFourth));
    QVERIFY(hub[3].contains(AvvioFourth));
    QVERIFY(!hub[3].contains(DiariFourth));

    // Apart from those two phrases the paragraphs are the same, word for word.
    QStringList hubAsDiari = hub;
    hubAsDiari[0].replace(AvvioFirst, DiariFirst);
    hubAsDiari[3].replace(AvvioFourth, DiariFourth);
    // Comparing the whole lists makes any third difference fail, in whichever paragraph it lies.
    QCOMPARE(hubAsDiari, diari);
}

void TestHelpTopics::hubNamesInitialPassword()
{
    // A made-up password with spaces, an accent and a digit shows that the text takes the value it
    // is given and inserts it unchanged.
    const HelpTopicText t = HelpTopics::overviewTopic(QStringLiteral("Parola è 7"));
    QCOMPARE(t.paragraphs.size(), 15);
    // Index 12 is the hub's thirteenth paragraph, the one on the password, which puts it in double
    // quotes and tells the reader to type it without them.
    QVERIFY(t.paragraphs[12].contains(QStringLiteral("\"Parola è 7\"")));
    // Counted over the whole joined text: the password is named once and in no other paragraph.
    QCOMPARE(t.text().count(QStringLiteral("Parola è 7")), 1);
}

// The previous test passes its own password; this one checks that the ordinary hub topic uses the
// value from the build settings.
void TestHelpTopics::hubNamesBuildPassword()
{
    const QString password = QString::fromUtf8(BuildSettings::InitialPassword);
    // With an empty password the next check would only look for two quote marks side by side.
    QVERIFY(!password.isEmpty());
    QVERIFY(HelpTopics::topic(HelpTopic::Avvio).paragraphs[12].contains(u'"' + password + u'"'));
}

void TestHelpTopics::guideCommandQuotesPathInProgramFolder()
{
    // Must stay alive during the call, as it provides the program folder that guideCommand()
    // reads. Its path ends in a separator, so the file name is added directly.
    ProgramFolderFixture folder;
    QCOMPARE(HelpTopics::guideCommand(), u'"' + folder.path() + QStringLiteral("Guida.pdf") + u'"');
}

// Installed, the user's data folder holds no guide: it is read from where
// the installation put it.
void TestHelpTopics::guideCommandReadsInstalledGuide()
{
    // The first path is the user's data folder and the second the installation's. Neither has a
    // final slash, so the expected command also shows that one is put before the file name. The
    // test creates neither folder: only the command's text is compared.
    ProgramFolder::use(QStringLiteral("/home/anna/.local/share/Ombrivo"), QStringLiteral("/usr/share/ombrivo"));
    const QString command = HelpTopics::guideCommand();
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // the two folders would stay set for whatever runs next.
    ProgramFolder::use(QString(), QString());
    QCOMPARE(command, QStringLiteral("\"/usr/share/ombrivo/Guida.pdf\""));
}

// Runs on a QCoreApplication, so these tests need no display; anything that requires widgets
// belongs with the tests of the help window.
QTEST_GUILESS_MAIN(TestHelpTopics)
#include "tst_helptopics.moc"
