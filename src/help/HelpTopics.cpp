/*
 * Builds the Italian help texts as plain strings, each topic being a title and a list of
 * paragraphs. topic() turns an enum value into its text and is where the build's initial password
 * enters; the builders below it work from their arguments alone. The diary paragraphs are written
 * once and serve both the diary topic and the middle of the hub's overview. Paragraphs stay
 * separate until text() joins them for display. Nothing is cached, so each request builds its
 * topic afresh.
 */
#include "help/HelpTopics.h"

#include "BuildSettings.h"
#include "platform/ProgramFolder.h"

namespace {

// "Gestione dei diari" and the middle of "Uno sguardo a Ombrivo" are the same
// eleven paragraphs but for two phrases; the variant picks the hub's wording.
enum class Wording { Diari, Avvio };

// Returns the paragraphs in display order. The wording changes a phrase in the first and in the
// fourth: the first says "creare gli archivi in cui" for the hub and "creare un numero illimitato
// di archivi in cui" for the diary topic. A change to any other paragraph shows up in both topics.
QStringList DiaryParagraphs(Wording wording)
{
    // A plain two-way choice: a further Wording value would silently get the diary topic's
    // phrases.
    const bool hub = wording == Wording::Avvio;
    // Adjacent literals merge with nothing between them, so each piece carries its own space at
    // the seam; the variant phrases have none at their ends because the text around them supplies
    // it, or a comma in the fourth paragraph. The parentheses around each choice are needed, as +
    // binds tighter than ?: and would otherwise become part of the condition.
    return {
        QStringLiteral("L'app Creazione nuovo diario consente di creare ") +
            (hub ? QStringLiteral("gli archivi") : QStringLiteral("un numero illimitato di archivi")) +
            QStringLiteral(" in cui conservare i propri diari personali e i relativi testi riservati. "
                           "Per creare un nuovo diario è sufficiente premere il pulsante Crea nuovo diario, "
                           "digitare il nome completo del diario nella casella di testo della schermata che viene "
                           "visualizzata e confermare con il pulsante posto in basso."),
        QStringLiteral("Quando si crea una nuovo archivio si genera un database nella cartella del programma "
                       "caratterizzato dall'estensione DIA. Ogni archivio potrà contenere un numero illimitato di "
                       "schede, corrispondenti alle pagine del diario creato."),
        QStringLiteral("Per individuare il diario creato senza possibilità di errore, è buona norma assegnargli un "
                       "nome il più possibile indicativo utilizzando parole chiave che suggeriscano, ad esempio, gli "
                       "argomenti trattati nelle sue pagine e l'anno in cui è stato creato."),
        QStringLiteral("Una volta indicato il nome del diario ") +
            (hub ? QStringLiteral("nell'apposito campo di testo") : QStringLiteral("nell'apposita casella di testo")) +
            QStringLiteral(", confermare premendo il pulsante Applica e chiudi. Tornati alla finestra iniziale, "
                           "premere il pulsante Apri diario esistente per visualizzare l'elenco di tutti i diari "
                           "creati, fare clic sul nome del diario da compilare e premere il pulsante Apri archivio."),
        QStringLiteral("L'icona del cestino consente di eliminare il diario selezionato. Questa funzione va "
                       "utilizzata con molta cautela dal momento che un archivio eliminato non può essere "
                       "recuperato."),
        QStringLiteral("Per compilare una nuova scheda, bisogna fare clic sul pulsante Nuovo, compilare i campi di "
                       "testo e premere Salva. Si tenga presente che i campi riguardanti il titolo della pagina del "
                       "diario, l'autore e la data di compilazione sono a compilazione obbligatoria."),
        QStringLiteral("Le singole pagine di ogni diario possono essere visualizzate a schermo o stampate su carta. "
                       "Ogni pagina riporta il titolo, l'autore, la data e il luogo a cui si riferisce, il "
                       "destinatario, il testo riservato ed eventuali note aggiuntive. Dopo aver immesso i dati, il "
                       "testo riservato può essere nascosto con il pulsante Nascondi testo; per visualizzarlo di "
                       "nuovo occorre digitare la stessa password utilizzata per accedere al software."),
        QStringLiteral("Il pulsante Trova consente di effettuare una ricerca fra le pagine del diario e di "
                       "richiamarne una con un doppio clic sulla voce in elenco. Si possono utilizzare più filtri "
                       "contemporaneamente, ad esempio per elencare tutte le pagine scritte da un determinato autore, "
                       "quelle indirizzate a un certo destinatario oppure quelle che contengono una data parola nelle "
                       "note."),
        QStringLiteral("La casella Completato va spuntata per annotare che la pagina del diario è stata ultimata. Il "
                       "pulsante con l'icona del visto consente di visualizzare l'elenco di tutte le pagine da "
                       "completare."),
        QStringLiteral("In ogni momento si può visualizzare l'anteprima della pagina del diario aperta al momento o "
                       "stamparla su carta. Si tenga presente che la visualizzazione dell'anteprima e la stampa sono "
                       "possibili solo quando il testo riservato non è nascosto."),
        QStringLiteral("E' inoltre possibile esportare le pagine del diario in un foglio di Microsoft Excel, così da "
                       "condividerle con chi non dispone del programma. Il foglio esportato contiene tutti i dati di "
                       "ogni pagina, ad eccezione del testo riservato, e può essere aperto con qualsiasi software in "
                       "grado di gestire i file in formato XLS (ad esempio, con Open Office, Libre Office o Microsoft "
                       "Office)."),
    };
}

// Also the fallback of topic(), so it has to make sense from whichever window asks.
HelpTopicText DiaryTopic()
{
    return {QStringLiteral("Gestione dei diari"), DiaryParagraphs(Wording::Diari)};
}

HelpTopicText ExportTopic()
{
    // The outer braces fill HelpTopicText in field order, title then paragraphs; the inner ones
    // make the list, whose commas separate paragraphs while adjacent literals stay within one.
    return {QStringLiteral("Esportazione diario in Microsoft Excel"),
            {
                QStringLiteral("Il pulsante Esporta archivio consente di esportare il diario in un foglio di lavoro di "
                               "Microsoft Excel, che potrà essere aperto con qualsiasi software in grado di gestire i "
                               "file in formato XLS (ad esempio, con Open Office, Libre Office o Microsoft Office)."),
                QStringLiteral("Dopo aver aperto la finestra contenente la griglia dei dati, fare clic sull'icona di "
                               "Excel: verrà creato immediatamente un file in formato XLS con le pagine "
                               "dell'archivio, che potrà essere aperto all'istante rispondendo Sì alla domanda "
                               "proposta subito dopo."),
                QStringLiteral("A questo punto è sufficiente salvare il file sul proprio disco fisso assegnandogli un "
                               "nome qualsiasi."),
            }};
}

// For constants held as narrow characters, which QStringLiteral cannot take since it needs a
// literal. Decoding as UTF-8 keeps accented letters whole whatever the system's locale.
QString FromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Goes through joinParagraphs so that the separator is defined in a single place.
QString HelpTopicText::text() const
{
    return HelpTopics::joinParagraphs(paragraphs);
}

namespace HelpTopics {

// The separator falls only between entries: three paragraphs get two, a single one gets none, and
// an empty list gives an empty text. An empty entry still counts, leaving a wider gap around it.
QString joinParagraphs(const QStringList &paragraphs)
{
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

// Puts together fifteen paragraphs: the introduction, the eleven shared ones, then password, USB
// stick and closing. Their order here is the order on screen.
HelpTopicText overviewTopic(const QString &initialPassword)
{
    QStringList paragraphs;
    paragraphs << QStringLiteral(
        "Ombrivo è un software rivolto a chiunque abbia bisogno di tenere traccia dei principali avvenimenti o delle "
        "attività quotidiane in una sorta di giornale di bordo, che può essere consultato e aggiornato a piacere. Si "
        "presta all'uso di una sola persona come alla tenuta di un diario di gruppo. Il testo delle pagine è "
        "accessibile soltanto a chi conosce la password, per cui il programma può restare aperto senza timore di "
        "occhi indiscreti. Si possono creare tutti i diari che si desidera, ciascuno con un numero illimitato di "
        "pagine.");
    // Streaming a list into a list appends its entries one by one, so these become paragraphs 2 to
    // 12 and are separated like the rest.
    paragraphs << DiaryParagraphs(Wording::Avvio);
    // The member call binds tighter than <<, so arg() works on this paragraph alone and a percent
    // sign elsewhere is untouched. With "abc" the sentence reads: iniziale "abc", da digitare. The
    // substitution is made once, so a password that itself contains %1 appears as it is.
    paragraphs << QStringLiteral("L'accesso al software è protetto da una password aggiornabile dall'utente tutte "
                                 "le volte che lo desidera. Per il primo accesso occorre utilizzare la password "
                                 "iniziale \"%1\", da digitare senza le virgolette; si consiglia di sostituirla "
                                 "subito con una password personale tramite il pulsante Cambia password della "
                                 "schermata di accesso. La stessa password di accesso consente inoltre di "
                                 "visualizzare il testo nascosto delle pagine.")
                      .arg(initialPassword);
    paragraphs << QStringLiteral("Ombrivo può essere utilizzato anche su chiavetta USB: è sufficiente copiare la "
                                 "cartella del programma sulla chiavetta e fare doppio clic sull'icona del "
                                 "programma. Copiare la cartella su un dispositivo esterno è anche il modo più "
                                 "rapido per eseguire una copia di sicurezza di tutti gli archivi.");
    paragraphs << QStringLiteral("Ombrivo è quindi la soluzione ideale per annotare in ordine di data il proprio "
                                 "lavoro o le proprie esperienze personali, sempre pronti per essere riletti in "
                                 "qualsiasi momento; il suo utilizzo, inoltre, non richiede praticamente alcun tempo "
                                 "di apprendimento.");
    return {QStringLiteral("Uno sguardo a Ombrivo"), paragraphs};
}

// The switch has no default label, which lets compilers warn when a new HelpTopic value is left
// without a case.
HelpTopicText topic(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::Avvio:
        // The password is passed in rather than read by overviewTopic(), which can therefore be
        // called with any other value.
        return overviewTopic(FromUtf8(BuildSettings::InitialPassword));
    case HelpTopic::Diari:
        return DiaryTopic();
    case HelpTopic::Esportazione:
        return ExportTopic();
    }
    // Reached only by a value outside the enumerators, such as a cast integer; without it the
    // function would end with no return value, which is undefined behaviour.
    return DiaryTopic();
}

// The quotes keep a path with spaces together as one argument: /opt/My App/Guida.pdf becomes
// "/opt/My App/Guida.pdf", not two pieces split after My. The path is worked out at each call, and
// this function does not itself test that the file exists.
QString guideCommand()
{
    return u'"' + ProgramFolder::installedFile(FromUtf8(GuideFileName)) + u'"';
}

} // namespace HelpTopics
