#include "GuideScreens.h"

#include "BuildSettings.h"
#include "access/CambiaPassword.h"
#include "access/DiaryKey.h"
#include "access/Password.h"
#include "access/PasswordFile.h"
#include "access/Sodium.h"
#include "editor/Diario.h"
#include "lists/Segnalati.h"
#include "lists/TrovaPagina.h"
#include "output/AnteprimaPagina.h"
#include "output/ExpDiario.h"
#include "output/StampaPagina.h"
#include "platform/ProgramFolder.h"
#include "storage/ApriArchivio.h"
#include "storage/Backup.h"
#include "storage/Copie.h"
#include "storage/CreaArchivio.h"
#include "storage/Decifra.h"
#include "storage/Diary.h"
#include "storage/Page.h"

#include "app/Avvio.h"
#include "app/Info.h"
#include "app/Splash.h"
#include "help/Guida.h"

#include "platform/StandIns.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace GuideScreens {

namespace {

// The client area the long-lived screens are designed for; they open
// maximised, with their controls centred, so this is what any screen shows.
const QSize DesignSize(1016, 713);

const QString SampleDiary = QStringLiteral("Viaggi 2024");

// A program folder of sample diaries, standing in for the user's while the
// screens are drawn: the seams keep every box, dialog and link inside.
class Samples
{
public:
    Samples()
    {
        Sodium::setStandIn(Sodium::minimumCosts());
        WriteStoredPassword(InitialPassword());
        WritePages(
            DiaryPath(),
            {
                {QStringLiteral("Giulia Ferri"), QStringLiteral("Partenza per Lisbona"), QStringLiteral("03/04/2024"),
                 QStringLiteral("Bologna"), QStringLiteral("Valigia pronta da ieri sera. Il volo parte alle sette."),
                 QStringLiteral("Marco"), QStringLiteral("Portare l'adattatore per le prese"), QStringLiteral("Sì")},
                {QStringLiteral("Giulia Ferri"), QStringLiteral("Il quartiere dell'Alfama"),
                 QStringLiteral("05/04/2024"), QStringLiteral("Lisbona"),
                 QStringLiteral("Ci siamo persi fra le scalinate dell'Alfama e non ci è "
                                "dispiaciuto affatto.\r\n\r\nLa sera, al belvedere di Santa "
                                "Luzia, Marco mi ha detto quello che aspettavo da mesi. Lo "
                                "scrivo qui, dove nessun altro potrà leggerlo."),
                 QStringLiteral("Me stessa, fra dieci anni"),
                 QStringLiteral("Ritrovare il nome della trattoria con il fado"), QStringLiteral("No")},
                {QStringLiteral("Giulia Ferri"), QStringLiteral("Sintra e il Palácio da Pena"),
                 QStringLiteral("07/04/2024"), QStringLiteral("Sintra"),
                 QStringLiteral("Nebbia al mattino, sole nel pomeriggio."), QStringLiteral("Marco"),
                 QStringLiteral("Aggiungere le fotografie"), QStringLiteral("No")},
            });
        WritePages(ProgramFolder::file(QStringLiteral("Diario di lavoro.dia")), {});
        WritePages(ProgramFolder::file(QStringLiteral("Ricordi di famiglia.dia")), {});
        WriteEncrypted(EncryptedPath());
    }

    // An encrypted diary of one page, made as the program makes one: its
    // key wrapped under the password, its text sealed by a save.
    static void WriteEncrypted(const QString &path)
    {
        WritePages(path, {});
        DiaryKey::write(path, DiaryKey::wrap(DataKey::random(), PasswordComparisonForm(InitialPassword())));
        Diary diary;
        diary.open(path);
        if (diary.unlock(InitialPassword()).outcome != Diary::Unlock::Opened)
            throw std::runtime_error("il diario cifrato di esempio non si apre con la password iniziale");
        Page page;
        page.Autore = QStringLiteral("Giulia Ferri");
        page.Titolo = QStringLiteral("A Marco");
        page.Data = QStringLiteral("08/04/2024");
        page.Testo = QStringLiteral("Questa lettera la leggerai fra dieci anni.");
        page.setCompleted(false);
        diary.save(page, 0);
    }

    static QString InitialPassword() { return QString::fromUtf8(BuildSettings::InitialPassword); }
    static QString DiaryPath() { return ProgramFolder::file(SampleDiary + QStringLiteral(".dia")); }
    static QString EncryptedPath() { return ProgramFolder::file(QStringLiteral("Lettere a Marco.dia")); }

private:
    static void WritePages(const QString &path, const QList<Page> &pages)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cartella degli esempi non scrivibile");
        file.close();
        for (const Page &page : pages)
            SavePage(path, page.ToRecord(), 0);
    }

    QTemporaryDir m_folder;
    standins::ProgramFolderStandIn m_programFolder{m_folder.path()};
    standins::MessageDlgStandIn m_messages;
    standins::ModalDialogStandIn m_dialogs;
    standins::TMiscStandIn m_desktop;
    standins::ClockStandIn m_clock{QDate(2024, 4, 9)};
};

template <typename T> T *Find(QWidget &window, const char *name)
{
    auto *child = window.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("controllo mancante: ") + name);
    return child;
}

// The screens and dialogs, each with the steps that bring it to the state
// the guide describes.
using Make = std::function<std::unique_ptr<QWidget>()>;

template <typename Screen> std::unique_ptr<QWidget> Plain()
{
    auto screen = std::make_unique<Screen>();
    screen->show();
    return screen;
}

std::unique_ptr<QWidget> CreaArchivio()
{
    auto screen = std::make_unique<TfrmCreaArchivio>();
    screen->show();
    Find<QLineEdit>(*screen, "txtFile")->setText(QStringLiteral("Ricette della nonna"));
    return screen;
}

std::unique_ptr<QWidget> CreaArchivioCifrato()
{
    auto screen = CreaArchivio();
    Find<QCheckBox>(*screen, "chkCifra")->setChecked(true);
    return screen;
}

std::unique_ptr<QWidget> ApriArchivio(const QString &selected = SampleDiary)
{
    auto screen = std::make_unique<TfrmApriArchivio>();
    screen->show();
    auto *list = Find<QListWidget>(*screen, "lstFiles");
    const auto items = list->findItems(selected, Qt::MatchStartsWith);
    if (!items.isEmpty())
        list->setCurrentItem(items.first());
    return screen;
}

// The list with a copy of the encrypted diary that came without its key
// file. Drawn last: the copy stays in the samples' folder.
std::unique_ptr<QWidget> ApriArchivioSenzaChiave()
{
    const QString copy = ProgramFolder::file(QStringLiteral("Lettere a Marco (copia).dia"));
    if (!QFile::copy(Samples::EncryptedPath(), copy))
        throw std::runtime_error("copia del diario cifrato di esempio non riuscita");
    return ApriArchivio(QStringLiteral("Lettere a Marco (copia)"));
}

std::unique_ptr<QWidget> Decifra()
{
    auto dialog = std::make_unique<TfrmDecifra>(QStringLiteral("Lettere a Marco"));
    dialog->show();
    return dialog;
}

// The backups window once a copy of the sample diaries was made.
std::unique_ptr<QWidget> Copie()
{
    Backup::makeSet(ProgramFolder::path(), QDateTime(QDate(2024, 4, 10), QTime(21, 30)), true);
    auto window = std::make_unique<TfrmCopie>();
    window->show();
    return window;
}

std::unique_ptr<QWidget> Diario(bool revealed)
{
    auto editor = std::make_unique<TfrmDiario>();
    editor->ShowDiary(Samples::DiaryPath(), SampleDiary);
    editor->ShowPage(Page::FromRecordKeepingTesto(ReadPage(Samples::DiaryPath(), 2)), 2);
    if (revealed) {
        Find<QLineEdit>(*editor, "txtPassword")->setText(Samples::InitialPassword());
        Find<QAbstractButton>(*editor, "cmdOK")->click();
        if (editor->ReservedTextHidden())
            throw std::runtime_error("il testo riservato non si è aperto con la password iniziale");
    }
    return editor;
}

std::unique_ptr<QWidget> Guida()
{
    auto guida = std::make_unique<TfrmGuida>();
    guida->ShowTopic(HelpTopics::topic(HelpTopic::Diari));
    guida->show();
    return guida;
}

// The editor's dialogs, each opened on the sample diary.
template <typename Dialog> std::unique_ptr<QWidget> OnDiary()
{
    auto dialog = std::make_unique<Dialog>(Samples::DiaryPath());
    dialog->show();
    return dialog;
}

std::unique_ptr<QWidget> SearchResults()
{
    auto search = std::make_unique<TfrmTrovaPagina>(Samples::DiaryPath());
    search->show();
    // Marco is the addressee of two pages of the three.
    Find<QLineEdit>(*search, "txtDestinatario")->setText(QStringLiteral("Marco"));
    Find<QAbstractButton>(*search, "btnCerca")->click();
    return search;
}

// The page preview and print dialogs, for the second page of the sample.
template <typename Dialog> std::unique_ptr<QWidget> OnPage()
{
    auto dialog =
        std::make_unique<Dialog>(SampleDiary, QStringLiteral("2"), Page::FromRecord(ReadPage(Samples::DiaryPath(), 2)));
    dialog->show();
    return dialog;
}

struct Screen
{
    const char *name; // the picture's name in the guide's source: "schermata:name"
    Make make;
};

// One line per screen. A screen the guide describes but this list lacks is
// left out of the guide with a warning at build time.
const Screen AllScreens[] = {
    {"accesso", Plain<TfrmPassword>},
    {"cambia_password", Plain<TfrmCambiaPassword>},
    {"avvio", Plain<TfrmAvvio>},
    {"crea_diario", CreaArchivio},
    {"crea_diario_cifrato", CreaArchivioCifrato},
    {"apri_diario", [] { return ApriArchivio(); }},
    {"decifra", Decifra},
    {"copie", Copie},
    {"diario", [] { return Diario(false); }},
    {"diario_testo", [] { return Diario(true); }},
    {"trova_filtri", OnDiary<TfrmTrovaPagina>},
    {"trova_risultati", SearchResults},
    {"segnalati", OnDiary<TfrmSegnalati>},
    {"esporta", OnDiary<TfrmExpDiario>},
    {"anteprima", OnPage<TfrmAnteprimaPagina>},
    {"stampa", OnPage<TfrmStampaPagina>},
    {"guida", Guida},
    {"info", Plain<TfrmInfo>},
    {"crediti", Plain<TfrmSplash>},
    {"apri_diario_chiave", ApriArchivioSenzaChiave},
};

QImage Draw(QWidget &window)
{
    // Full screens open maximised; draw them at their design size.
    const bool fixedSize = window.minimumSize() == window.maximumSize();
    window.setWindowState(Qt::WindowNoState);
    window.resize(fixedSize ? window.minimumSize() : DesignSize);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

} // namespace

Pictures render()
{
    Pictures pictures;
    Samples samples;
    for (const Screen &screen : AllScreens) {
        const QString name = QString::fromLatin1(screen.name);
        try {
            const std::unique_ptr<QWidget> window = screen.make();
            pictures.screens.insert(name, Draw(*window));
            window->hide();
        } catch (const std::exception &error) {
            pictures.problems << name + QStringLiteral(": ") + QString::fromLocal8Bit(error.what());
        }
    }
    return pictures;
}

} // namespace GuideScreens
