// The backups window: a copy made at once, where the copies go, when the
// last one was made and the room they take, a folder refused with its
// cause, and a diary brought back from a copy under a new name.

#include "support/GuiTest.h"
#include "support/StandIns.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "storage/ApriArchivio.h"
#include "storage/Backup.h"
#include "storage/BackupKey.h"
#include "storage/Catalogue.h"
#include "storage/Copie.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace fixtures;

namespace {

// The text is read afresh at every call, so it can be compared before and after an action. The
// label must exist, since the result of the search is used directly.
QString labelOf(const QWidget *window, const char *name)
{
    return find<QLabel>(window, name)->text();
}

// The bytes of the files of a folder and those below it, each file once.
qint64 bytesIn(const QString &folder)
{
    // Adds up the sizes on its own, so that the figure shown in the window is checked against the
    // files and not against the program's own sum.
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += it.nextFileInfo().size();
    return total;
}

} // namespace

class TestCopie : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test and every row, so a password set by one does not open
    // diaries in the next.
    void cleanup() { SessionPassword::clear(); }
    void copyNowAndWhatTheLabelsSay();
    void chosenFolders_data();
    void chosenFolders();
    void restoreBringsADiaryBack_data();
    void restoreBringsADiaryBack();
    void encryptedDiaryAfterAChangeOfPassword();
    void reachedFromTheListOfDiaries();

private:
    // A member, so that it lasts as long as the test object: keys are derived at the lowest cost,
    // and the encrypted diaries do not slow the run.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
};

void TestCopie::copyNowAndWhatTheLabelsSay()
{
    // Declared before the window, and so destroyed after it.
    const GuiSeams seams;
    TfrmCopie window;
    window.show();
    const QString copies = Backup::folderOf(seams.folder.path());
    // No diary yet: nothing to copy, and it says so.
    click(&window, "btnCopia");
    // Each call to messages() hands over the boxes shown since the one before, which is why the
    // later check expects one box and not two.
    QCOMPARE(messages(), (QList<Message>{{MessageDlg::Kind::Information,
                                          u"Non c'è alcun diario da copiare: nessuna copia è stata fatta."_s}}));
    QVERIFY(Backup::listSets(copies).isEmpty());

    // Written while the window is already open: the copy must look at the folder when the button
    // is pressed, not when the window is shown.
    writeFile(seams.folder.file(u"Viaggi.dia"_s), numberedPage(1) + numberedPage(2));
    QVERIFY2(labelOf(&window, "lblCartella").contains(QDir::toNativeSeparators(copies)),
             qPrintable(labelOf(&window, "lblCartella")));
    QCOMPARE(labelOf(&window, "lblUltima"), u"Ultima copia: nessuna finora."_s);
    // With no copy made there is nothing to bring back.
    QVERIFY(!find<QAbstractButton>(&window, "btnRipristina")->isEnabled());

    const QDateTime before = QDateTime::currentDateTime();
    press(find<QAbstractButton>(&window, "btnCopia"), Press::Space);
    const QList<Message> shown = messages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].first, MessageDlg::Kind::Information);
    const QList<Backup::Set> sets = Backup::listSets(copies);
    QCOMPARE(sets.size(), 1);
    // This is the first set, so the one diary counts as copied and none as unchanged.
    QCOMPARE(shown[0].second, u"La copia di sicurezza è stata fatta in %1 (1 diario copiato, 0 invariati dall'ultima "
                              "copia)."_s.arg(QDir::toNativeSeparators(sets[0].path)));
    QCOMPARE(readFile(sets[0].path + u"/Viaggi.dia"_s), readFile(seams.folder.file(u"Viaggi.dia"_s)));
    // The difference is taken without its sign, because a time cut to whole seconds can fall just
    // before the moment noted above.
    QVERIFY(qAbs(sets[0].made.secsTo(before)) <= 2);

    // The expected text uses the time stored with the set, not the clock, so a minute that turns
    // in the meantime does no harm.
    QCOMPARE(labelOf(&window, "lblUltima"),
             u"Ultima copia: %1 (1 copia in tutto)."_s.arg(sets[0].made.toString(u"dd/MM/yyyy 'alle' hh:mm"_s)));
    QCOMPARE(labelOf(&window, "lblSpazio"),
             u"Spazio occupato dalle copie: %1."_s.arg(Backup::sizeText(bytesIn(copies))));
    QVERIFY(find<QAbstractButton>(&window, "btnRipristina")->isEnabled());
}

// A folder is chosen through the folder dialog; one that others can write
// is refused with its cause, and so is a chosen one spoiled afterwards:
// then no copy is made until another is chosen.
void TestCopie::chosenFolders_data()
{
    // The rights the folder has when it is chosen, whether others gain the right to write only
    // later, and the words of the refusal. An empty cause means the folder is accepted.
    QTest::addColumn<QFile::Permissions>("rights");
    QTest::addColumn<bool>("spoiledAfterwards");
    QTest::addColumn<QString>("cause");

    // The owner needs the execute right as well, since without it the files in a folder cannot be
    // reached.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QTest::newRow("owner only") << ownerOnly << false << QString();
    QTest::newRow("others write") << (ownerOnly | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther) << false
                                  << u"modificata anche da altri"_s;
    QTest::newRow("spoiled afterwards") << ownerOnly << true << u"modificata anche da altri"_s;
}

void TestCopie::chosenFolders()
{
    QFETCH(QFile::Permissions, rights);
    QFETCH(bool, spoiledAfterwards);
    QFETCH(QString, cause);

    const GuiSeams seams;
    writeFile(seams.folder.file(u"Viaggi.dia"_s), numberedPage(1));
    const QString disk = seams.folder.file(u"disco"_s);
    QVERIFY(QDir().mkdir(disk));
    // The rights are set explicitly because those given by mkdir depend on the umask of whoever
    // runs the test.
    QVERIFY(QFile::setPermissions(disk, rights));
    // Answers the folder dialog as a user would. A check that fails in here leaves only this
    // function, so the outcome is verified again after the click.
    const standins::ModalDialogStandIn choose([&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        QVERIFY(files);
        files->selectFile(disk);
        dialog.accept();
    });
    TfrmCopie window;
    window.show();
    click(&window, "btnScegli");
    // True for the row "others write" alone. The spoiled folder is still good when it is chosen,
    // and its cause shows only later.
    const bool refused = !cause.isEmpty() && !spoiledAfterwards;
    const QList<Message> shown = messages();
    // An accepted folder is taken without any message.
    QCOMPARE(shown.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(shown[0].second.contains(cause), qPrintable(shown[0].second));
    // A refused choice changes nothing: the copies still go to "Copie" in the program folder.
    QCOMPARE(Backup::folderOf(seams.folder.path()), refused ? seams.folder.file(u"Copie"_s) : disk);
    QCOMPARE(labelOf(&window, "lblCartella").contains(QDir::toNativeSeparators(disk)), !refused);

    if (spoiledAfterwards) {
        // The rights change behind the window's back. Hiding and showing it makes it look at the
        // folder again.
        QVERIFY(QFile::setPermissions(disk, rights | QFile::WriteOther | QFile::ExeOther));
        window.hide();
        window.show();
        QVERIFY(find<QLabel>(&window, "lblStato")->isVisible());
        QVERIFY2(labelOf(&window, "lblStato").contains(cause), qPrintable(labelOf(&window, "lblStato")));
        QVERIFY(!find<QAbstractButton>(&window, "btnCopia")->isEnabled());
        // The disabled button is not the only guard: making a set directly is refused as well, and
        // the next line checks that nothing was written before the refusal.
        QVERIFY_THROWS_EXCEPTION(IoError, Backup::makeSet(seams.folder.path(), QDateTime::currentDateTime(), true));
        QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    } else {
        QVERIFY(!find<QLabel>(&window, "lblStato")->isVisible());
        click(&window, "btnCopia");
        QCOMPARE(messages().value(0).first, MessageDlg::Kind::Information);
        // The set must lie in the folder in force, which is the default one after a refusal.
        QCOMPARE(Backup::listSets(refused ? seams.folder.file(u"Copie"_s) : disk).size(), 1);
    }

    // The default folder again.
    if (!refused) {
        // Going back to the default also clears the warning left by the spoiled folder. After a
        // refusal the default was never left, so there is nothing to undo.
        click(&window, "btnPredefinita");
        QCOMPARE(Backup::folderOf(seams.folder.path()), seams.folder.file(u"Copie"_s));
        QVERIFY(!find<QLabel>(&window, "lblStato")->isVisible());
    }
}

// A deleted diary comes back byte for byte under a new name, never over a
// live one; a copy that no longer matches its list is refused, saying so.
void TestCopie::restoreBringsADiaryBack_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("whole") << false;
    QTest::newRow("damaged") << true;
}

void TestCopie::restoreBringsADiaryBack()
{
    QFETCH(bool, damaged);

    const GuiSeams seams;
    const QString diary = seams.folder.file(u"Viaggi.dia"_s);
    const QByteArray bytes = numberedPage(1) + numberedPage(2) + numberedPage(3);
    writeFile(diary, bytes);
    writeFile(seams.folder.file(u"Altro.dia"_s), numberedPage(9));
    const Backup::Made made = Backup::makeSet(seams.folder.path(), QDateTime::currentDateTime(), true);
    // The live diary goes after the copy is made, so the set holds its only bytes.
    QVERIFY(QFile::remove(diary));
    if (damaged) {
        // One byte is overwritten in place and the length stays the same, so the size alone cannot
        // reveal the damage. The file is closed at the end of this block, before the window reads
        // it.
        QFile copy(made.setPath + u"/Viaggi.dia"_s);
        QVERIFY(copy.open(QIODevice::ReadWrite));
        QVERIFY(copy.seek(100));
        QVERIFY(copy.write("X", 1) == 1);
    }

    QStringList listed;
    // Runs when the list of copies opens. The top item is the set and its children are the diaries
    // in it.
    const standins::ModalDialogStandIn restore([&](QDialog &dialog) {
        auto *tree = dialog.findChild<QTreeWidget *>(u"treCopie"_s);
        QVERIFY(tree);
        const QTreeWidgetItem *set = tree->topLevelItem(0);
        QVERIFY(set);
        for (int i = 0; i < set->childCount(); ++i)
            listed << set->child(i)->text(0);
        // The row is found by its text and not by its position. If the text is missing, the
        // comparison of the whole list after the click shows what was there instead.
        tree->setCurrentItem(set->child(listed.indexOf(u"Viaggi: 3 pagine"_s)));
        press(find<QAbstractButton>(&dialog, "btnRipristina"), Press::Enter);
    });
    TfrmCopie window;
    window.show();
    click(&window, "btnRipristina");

    // The page count is read from the copies, with the singular for one page.
    QCOMPARE(listed, (QStringList{u"Altro: 1 pagina"_s, u"Viaggi: 3 pagine"_s}));
    const QString name = u"Viaggi (copia del %1)"_s.arg(QDate::currentDate().toString(u"dd-MM-yyyy"_s));
    const QList<Message> shown = messages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(window.Restored(), !damaged);
    // The old name is free again, yet it is not used: the diary comes back only under the name
    // that carries the date.
    QVERIFY(!QFile::exists(diary));
    if (damaged) {
        QCOMPARE(shown[0].first, MessageDlg::Kind::Warning);
        QVERIFY2(shown[0].second.contains(u"non corrisponde al suo elenco"_s), qPrintable(shown[0].second));
        // A refused copy leaves nothing behind, not even a partial file under the new name.
        QCOMPARE(Catalogue::listArchives(seams.folder.path()), QStringList{u"Altro.dia"_s});
    } else {
        QCOMPARE(shown[0].first, MessageDlg::Kind::Information);
        QVERIFY2(shown[0].second.contains(name), qPrintable(shown[0].second));
        QCOMPARE(readFile(seams.folder.file(name + u".dia"_s)), bytes);
    }
}

// The password changed since the copy: the diary's key opens only with the
// password of then, typed once (a wrong one is said and asked again), and
// is then wrapped under the current one alone.
void TestCopie::encryptedDiaryAfterAChangeOfPassword()
{
    const GuiSeams seams;
    const QString diary = seams.folder.file(u"Segreto.dia"_s);
    Catalogue::createEncryptedArchive(diary, PasswordComparisonForm(u"Vecchia"_s));
    const Backup::Made made = Backup::makeSet(seams.folder.path(), QDateTime::currentDateTime(), true);
    QVERIFY(made.made);
    // Deleting takes the key file too, so from here on the diary's key exists only in the copy.
    QVERIFY(Catalogue::deleteArchive(diary));
    // Another diary the password of then opens, made after the copy: the
    // restore leaves its key file as it is.
    const QString other = seams.folder.file(u"Altro.dia"_s);
    Catalogue::createEncryptedArchive(other, PasswordComparisonForm(u"Vecchia"_s));
    const QByteArray otherKey = readFile(DiaryKey::keyPathOf(other));
    // The session now holds a password that does not open the copied key, so the restore has to
    // ask for the old one.
    SessionPassword::set(u"Nuova"_s);

    // The second answer is in small letters although the key was wrapped under "Vecchia": the
    // comparison form ignores letter case, so it opens all the same.
    QStringList typed{u"sbagliata"_s, u"vecchia"_s};
    const standins::ModalDialogStandIn hook([&](QDialog &dialog) {
        if (auto *ask = qobject_cast<QInputDialog *>(&dialog)) {
            QCOMPARE(ask->textEchoMode(), QLineEdit::Password);
            ask->setTextValue(typed.takeFirst());
            ask->accept();
            return;
        }
        press(find<QAbstractButton>(&dialog, "btnRipristina"), Press::Click);
    });
    TfrmCopie window;
    window.show();
    click(&window, "btnRipristina");

    // Both answers are used up, so the password was asked exactly twice: once before the error and
    // once after it.
    QCOMPARE(typed, QStringList());
    const QList<Message> shown = messages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], warningBox(u"Attenzione: password errata."_s));
    QCOMPARE(shown[1].first, MessageDlg::Kind::Information);
    const QString restored =
        seams.folder.file(u"Segreto (copia del %1).dia"_s.arg(QDate::currentDate().toString(u"dd-MM-yyyy"_s)));
    // The restored diary opens with the current password without further questions.
    QVERIFY(BackupKey::opensWithSession(restored));
    std::optional<DataKey> key;
    // The old password must no longer open it, which shows that the key was wrapped anew and that
    // no second way in was kept.
    QCOMPARE(DiaryKey::unwrap(DiaryKey::read(restored), PasswordComparisonForm(u"Vecchia"_s), key),
             DiaryKey::Outcome::WrongPassword);
    QCOMPARE(readFile(DiaryKey::keyPathOf(other)), otherKey);
}

// The list of diaries opens the window from its command, and lists a diary
// brought back once the window closes.
void TestCopie::reachedFromTheListOfDiaries()
{
    const GuiSeams seams;
    writeFile(seams.folder.file(u"Viaggi.dia"_s), numberedPage(1));
    QVERIFY(Backup::makeSet(seams.folder.path(), QDateTime::currentDateTime(), true).made);
    QVERIFY(QFile::remove(seams.folder.file(u"Viaggi.dia"_s)));

    QStringList opened;
    // Called first for the backups window, whose command opens the restore window and so calls
    // this again before the first call returns. The name is noted before the click, so the outer
    // window comes first in the list.
    const standins::ModalDialogStandIn hook([&](QDialog &dialog) {
        // Both windows name their command alike.
        opened << dialog.objectName();
        click(&dialog, "btnRipristina");
    });
    TfrmApriArchivio list;
    list.show();
    // The only diary was deleted above, so the list starts empty and the entry found later can
    // only be the restored one.
    QCOMPARE(find<QListWidget>(&list, "lstFiles")->count(), 0);
    auto *command = find<QAbstractButton>(&list, "btnCopie");
    QCOMPARE(command->accessibleName(), u"Copie di sicurezza"_s);
    press(command, Press::Enter);

    QCOMPARE(opened, (QStringList{u"TfrmCopie"_s, u"TfrmRipristina"_s}));
    QCOMPARE(messages().size(), 1);
    const QListWidget *entries = find<QListWidget>(&list, "lstFiles");
    // Nothing refreshes the list by hand: closing the backups window must do it.
    QCOMPARE(entries->count(), 1);
    QVERIFY2(entries->item(0)->text().startsWith(u"Viaggi (copia del "_s), qPrintable(entries->item(0)->text()));
}

// These windows need a full GUI application, unlike the tests that only handle files. The moc
// output follows because the class is declared in this source.
QTEST_MAIN(TestCopie)
#include "tst_copie.moc"
