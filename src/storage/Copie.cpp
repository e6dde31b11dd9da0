/*
 * Runs two dialogs over the backup sets of the program folder: one makes a copy, changes the
 * folder for copies and shows their state, the other brings a single diary back out of a set. The
 * first rereads the disk in ShowState after a copy, a restore or a change of folder, so its labels
 * and buttons keep no list of their own. It hands the second a list read at that moment, and the
 * second finds the chosen diary by two indices into it. The copy is checked, then restored, and an
 * encrypted one must also open with the session's password before the dialog accepts.
 */
#include "storage/Copie.h"

#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "platform/ModalDialog.h"
#include "platform/ProgramFolder.h"
#include "platform/WaitCursor.h"
#include "storage/BackupKey.h"
#include "storage/BackupProgress.h"
#include "storage/Catalogue.h"
#include "ui_Copie.h"
#include "ui_Ripristina.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString whenOf(const Backup::Set &set)
{
    // The quotes keep "alle" as plain text: bare, its "a" would be read as the AM/PM mark. A set
    // made at five past nine in the morning ends in "alle 09:05".
    return set.made.toString(QStringLiteral("dd/MM/yyyy 'alle' hh:mm"));
}

QString pagesOf(int pages)
{
    // Only 1 takes the singular; an empty diary reads "0 pagine".
    return pages == 1 ? QStringLiteral("1 pagina") : QStringLiteral("%1 pagine").arg(pages);
}

} // namespace

TfrmCopie::TfrmCopie(QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmCopie>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 600, 300);
    // The label's own palette is copied and only its text colour changed, so the rest of its look
    // stays as the form has it.
    QPalette warning = ui->lblStato->palette();
    warning.setColor(QPalette::WindowText, Qt::darkRed);
    ui->lblStato->setPalette(warning);

    connect(ui->btnCopia, &QAbstractButton::clicked, this, &TfrmCopie::btnCopiaClick);
    connect(ui->btnRipristina, &QAbstractButton::clicked, this, &TfrmCopie::btnRipristinaClick);
    connect(ui->btnScegli, &QAbstractButton::clicked, this, &TfrmCopie::btnScegliClick);
    connect(ui->btnPredefinita, &QAbstractButton::clicked, this, &TfrmCopie::btnPredefinitaClick);
    connect(ui->btnChiudi, &QAbstractButton::clicked, this, &QDialog::reject);
    setTabOrder(ui->btnCopia, ui->btnRipristina);
    setTabOrder(ui->btnRipristina, ui->btnScegli);
    setTabOrder(ui->btnScegli, ui->btnPredefinita);
    setTabOrder(ui->btnPredefinita, ui->btnChiudi);
}

TfrmCopie::~TfrmCopie() = default;

void TfrmCopie::FormShow()
{
    CentreWindow(this, parentWidget());
    ShowState();
    ui->btnCopia->setFocus();
}

void TfrmCopie::ShowState()
{
    const QString program = ProgramFolder::path();
    const QString folder = Backup::folderOf(program);
    // An empty chosen folder means the default one is in use. This decides both the wording here
    // and whether the button that goes back to the default has anything to do.
    const bool chosen = !Backup::chosenFolder(program).isEmpty();
    ui->lblCartella->setText(chosen ? QStringLiteral("Le copie vanno nella cartella %1.").arg(native(folder))
                                    : QStringLiteral("Le copie vanno nella cartella %1 (quella predefinita, "
                                                     "nella cartella del programma).")
                                          .arg(native(folder)));
    const QString refusal = Backup::folderRefusal(program);
    ui->lblStato->setText(refusal.isEmpty() ? QString()
                                            : QStringLiteral("Nessuna copia si può fare finché non si sceglie "
                                                             "un'altra cartella. %1")
                                                  .arg(refusal));
    ui->lblStato->setVisible(!refusal.isEmpty());

    // The sets of a folder refused are not read: whoever else can change
    // it could have put them there.
    const QList<Backup::Set> sets = refusal.isEmpty() ? Backup::listSets(folder) : QList<Backup::Set>();
    // The list comes newest first, so its first set is the last copy made. constFirst needs a list
    // that is not empty, which the test before it ensures.
    ui->lblUltima->setText(sets.isEmpty() ? QStringLiteral("Ultima copia: nessuna finora.")
                                          : QStringLiteral("Ultima copia: %1 (%2 in tutto).")
                                                .arg(whenOf(sets.constFirst()),
                                                     sets.size() == 1 ? QStringLiteral("1 copia")
                                                                      : QStringLiteral("%1 copie").arg(sets.size())));
    // A refused folder is not measured either: the room is shown as that of 0 bytes.
    ui->lblSpazio->setText(QStringLiteral("Spazio occupato dalle copie: %1.")
                               .arg(Backup::sizeText(refusal.isEmpty() ? Backup::roomTaken(folder) : 0)));
    ui->btnCopia->setEnabled(refusal.isEmpty());
    // The list is also empty when the folder is refused, so this one test closes the restore in
    // both cases.
    ui->btnRipristina->setEnabled(!sets.isEmpty());
    ui->btnPredefinita->setEnabled(chosen);
}

// Three endings: a set was made, there was no diary to copy (made is false, with no exception), or
// an IoError. The state is read again after each of them, since a failed copy may have changed the
// folder too.
void TfrmCopie::btnCopiaClick()
{
    try {
        const Backup::Made made =
            MakeSetShowingProgress(ProgramFolder::path(), QDateTime::currentDateTime(), true, this);
        // Picks the singular or plural text by the count: 1 gives "1 diario copiato", 3 gives "3
        // diari copiati", and 0 takes the plural.
        const auto diaries = [](int count, const char *one, const char *many) {
            return count == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(count);
        };
        // The path and the two counts go in with a single arg call, so a "%1" inside a folder name
        // is not taken for a place to fill.
        if (made.made)
            MessageDlg::information(
                QStringLiteral("La copia di sicurezza è stata fatta in %1 (%2, %3).")
                    .arg(native(made.setPath), diaries(made.copied, "1 diario copiato", "%1 diari copiati"),
                         diaries(made.linked, "1 invariato dall'ultima copia", "%1 invariati dall'ultima copia")),
                this);
        else
            MessageDlg::information(QStringLiteral("Non c'è alcun diario da copiare: nessuna copia è stata fatta."),
                                    this);
    } catch (const IoError &error) {
        MessageDlg::warning(QStringLiteral("La copia di sicurezza non è riuscita: %1").arg(error.description()), this);
    }
    ShowState();
}

void TfrmCopie::btnRipristinaClick()
{
    // The sets are read anew here, and the dialog keeps its own copy of the list for as long as it
    // is open.
    TfrmRipristina restore(Backup::listSets(Backup::folderOf(ProgramFolder::path())), this);
    ModalDialog::open(restore);
    // Once true it stays true: a later restore that is cancelled must not hide an earlier one from
    // the caller of Restored.
    m_restored = m_restored || !restore.RestoredName().isEmpty();
    ShowState();
}

void TfrmCopie::btnScegliClick()
{
    QFileDialog dialog(this, QStringLiteral("Scegli la cartella delle copie"), Backup::folderOf(ProgramFolder::path()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (ModalDialog::open(dialog) != QDialog::Accepted)
        return;
    // value(0) gives an empty string when nothing is selected, where an index would run past the
    // list.
    const QString folder = dialog.selectedFiles().value(0);
    // An empty path must stop here, because Choose takes it as the request for the default folder.
    if (!folder.isEmpty())
        Choose(folder);
}

void TfrmCopie::btnPredefinitaClick()
{
    Choose(QString());
}

// Shared by both folder buttons. The state is shown again after a failure as well, so the window
// tells which folder is in force.
void TfrmCopie::Choose(const QString &folder)
{
    try {
        Backup::choose(ProgramFolder::path(), folder);
    } catch (const IoError &error) {
        MessageDlg::warning(QStringLiteral("La cartella non è stata scelta per le copie: %1").arg(error.description()),
                            this);
    }
    ShowState();
}

// Builds a tree of two levels, sets above and their diaries below. The level is what later tells a
// diary from a set: only a diary has a parent item.
TfrmRipristina::TfrmRipristina(const QList<Backup::Set> &sets, QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmRipristina>()),
      m_sets(sets)
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 600, 400);
    for (qsizetype s = 0; s < m_sets.size(); ++s) {
        const Backup::Set &set = m_sets[s];
        auto *made = new QTreeWidgetItem(ui->treCopie, {QStringLiteral("Copia del %1").arg(whenOf(set))});
        for (qsizetype d = 0; d < set.diaries.size(); ++d) {
            const Backup::Entry &entry = set.diaries[d];
            auto *diary =
                new QTreeWidgetItem(made, {QStringLiteral("%1: %2%3")
                                               .arg(Catalogue::diaryNameOf(entry.fileName), pagesOf(entry.pages),
                                                    entry.encrypted ? QStringLiteral(", cifrato") : QString())});
            // The diary's place in m_sets: the third diary of the newest set holds {0, 2}. The
            // pairs stay valid because m_sets is not changed after this constructor, and any code
            // that reorders it must rebuild the tree.
            diary->setData(0, Qt::UserRole, QList<QVariant>{int(s), int(d)});
        }
    }
    ui->treCopie->expandAll();

    connect(ui->btnRipristina, &QAbstractButton::clicked, this, &TfrmRipristina::btnRipristinaClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QDialog::reject);
    // Activating a diary's row does the same as the button; on a set's row nothing happens,
    // without the warning that the button would give.
    connect(ui->treCopie, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (item->parent())
            btnRipristinaClick();
    });
    setTabOrder(ui->treCopie, ui->btnRipristina);
    setTabOrder(ui->btnRipristina, ui->btnAnnulla);
}

TfrmRipristina::~TfrmRipristina() = default;

void TfrmRipristina::FormShow()
{
    CentreWindow(this, parentWidget());
    // The newest set's first diary, ready for Enter.
    if (QTreeWidgetItem *newest = ui->treCopie->topLevelItem(0))
        ui->treCopie->setCurrentItem(newest->childCount() > 0 ? newest->child(0) : newest);
    ui->treCopie->setFocus();
}

// The order matters: check the copy, restore it, settle its key, and only then record the name and
// accept. Each early return leaves the dialog open and RestoredName empty, so another diary can be
// chosen.
void TfrmRipristina::btnRipristinaClick()
{
    const QTreeWidgetItem *item = ui->treCopie->currentItem();
    if (!item || !item->parent()) {
        MessageDlg::warning(
            QStringLiteral("Attenzione: scegliere dall'elenco il diario da ripristinare, sotto la data della copia."),
            this);
        return;
    }
    const QList<QVariant> where = item->data(0, Qt::UserRole).toList();
    const Backup::Set &set = m_sets.at(where.value(0).toInt());
    const Backup::Entry &entry = set.diaries.at(where.value(1).toInt());
    const QString name = Catalogue::diaryNameOf(entry.fileName);

    Backup::Restored restored;
    try {
        // Lives inside the try block, so it is gone before the catch below shows its message.
        const WaitCursor busy;
        // Checked before anything is restored, so a copy that does not match its list brings no
        // diary back. The mismatch is thrown as an IoError to share the message box of a failed
        // restore.
        const QString mismatch = Backup::checkCopy(set, entry);
        if (!mismatch.isEmpty())
            throw IoError(QStringLiteral("La copia del diario \"%1\" del %2 non corrisponde al suo elenco (%3): è "
                                         "danneggiata e non viene ripristinata.")
                              .arg(name, whenOf(set), mismatch));
        restored = Backup::restore(ProgramFolder::path(), set, entry);
    } catch (const IoError &error) {
        MessageDlg::warning(error.description(), this);
        return;
    }
    // A diary in the clear has no key and skips this step. When false comes back, RewrapKey has
    // already told the user the outcome.
    if (entry.encrypted && !RewrapKey(restored))
        return;
    m_restoredName = restored.diaryName;
    MessageDlg::information(QStringLiteral("Il diario \"%1\" della copia del %2 è tornato con il nome \"%3\".")
                                .arg(name, whenOf(set), restored.diaryName),
                            this);
    accept();
}

// Asks for nothing when the session's password already opens the key. Otherwise it asks until a
// password works, the user cancels or an IoError comes; the last two both lead to the removal
// below.
bool TfrmRipristina::RewrapKey(const Backup::Restored &restored)
{
    try {
        if (BackupKey::opensWithSession(restored.archivePath))
            return true;
        // There is no limit on attempts, and each one gets a new input box, so a wrong password is
        // not offered again.
        for (;;) {
            QInputDialog ask(this);
            ask.setWindowTitle(QStringLiteral("Password della copia"));
            ask.setLabelText(QStringLiteral("La password di accesso è cambiata dopo la copia del diario \"%1\". Per "
                                            "aprirlo digitare la password di allora:")
                                 .arg(restored.diaryName));
            ask.setTextEchoMode(QLineEdit::Password);
            ask.setInputMode(QInputDialog::TextInput);
            if (ModalDialog::open(ask) != QDialog::Accepted)
                break;
            const QString typed = ask.textValue();
            // The box gives up its text before the rewrap starts; typed lasts until the end of
            // this round.
            ask.setTextValue(QString());
            bool opened = false;
            {
                // The inner block ends the wait cursor before the wrong password message appears.
                const WaitCursor busy;
                opened = BackupKey::rewrapUnderSession(restored.archivePath, typed);
            }
            if (opened)
                return true;
            MessageDlg::warning(QStringLiteral("Attenzione: password errata."), this);
        }
    } catch (const IoError &error) {
        MessageDlg::warning(error.description(), this);
    }
    // A diary no password of now opens is no use: it goes, and the copy
    // stays to be restored again.
    bool removed = false;
    // A deletion that returns false and one that throws IoError end alike: removed stays false,
    // and the user is told that the diary is still in the list and can be deleted there.
    try {
        removed = Catalogue::deleteArchive(restored.archivePath);
    } catch (const IoError &) {
    }
    if (removed)
        MessageDlg::information(QStringLiteral("Il diario non è stato ripristinato: si può ripristinare di nuovo "
                                               "quando si conosce la password del tempo della copia."),
                                this);
    else
        MessageDlg::warning(QStringLiteral("Il diario \"%1\" è tornato, ma non si apre con la password di adesso e "
                                           "non è stato possibile eliminarlo: lo si può eliminare dall'elenco dei "
                                           "diari.")
                                .arg(restored.diaryName),
                            this);
    return false;
}
