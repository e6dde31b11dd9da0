/*
 * Drives the window that creates a diary the way a user would, by opening it from the hub, typing
 * or pasting a name, ticking the encryption box and pressing the commands, and then checks the
 * messages, the files made and which window is shown. A successful creation or a cancel returns to
 * the hub, while a refusal keeps the window open with the text as it was entered. The screens are
 * shared by the whole program, so init builds them anew over a fresh folder before each test and
 * cleanup takes them down in the reverse order. Message boxes are recorded rather than shown, and
 * reading the records empties them, so a test that acts twice must read them in between.
 */
#include "support/GuiTest.h"
#include "support/LockedFolder.h"
#include "support/StandIns.h"
#include "support/WeakPasswords.h"

#include <optional>

#include "BuildSettings.h"
#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "app/Avvio.h"
#include "app/Screens.h"
#include "storage/CreaArchivio.h"
#include "storage/EncryptionNotices.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// The messages are written out in full, so that any change of wording, even in the line breaks, is
// noticed by the tests below.
const QString EmptyNameWarning = u"Attenzione: per creare il nuovo diario è necessario indicare il suo nome."_s;
const QString NameInUseWarning =
    u"Attenzione: il nome del diario indicato è già stato utilizzato in precedenza.\r\n\r\nInserire un nome "
    u"diverso oppure, se si desidera aprire un diario già creato, premere il pulsante Apri diario esistente."_s;
const QString CreatedInformation = u"Il file di archivio relativo al nuovo diario è stato creato con successo."
                                   u"\r\n\r\nE' ora possibile visualizzarlo nell'elenco dei diari esistenti."_s;
// Not the initial password, and strong enough for the window to allow encryption.
const QString ChangedPassword = u"Nuova segreta"_s;

// The access password in force: in the password file, and given at the
// login of this run.
void useAccessPassword(const QString &password)
{
    // Both places must hold the same password: the encryption checks look at the one in force, and
    // the session supplies the one that wraps the key. The file lands in the program folder, so
    // tests that call this find it among the folder's entries.
    WriteStoredPassword(password);
    SessionPassword::set(password);
}

} // namespace

class TestCreaArchivio : public QObject
{
    Q_OBJECT

private slots:
    // Run before and after every test and every row. keysEqualClicks also calls the two by hand,
    // so they must work any number of times in a row.
    void init();
    void cleanup();

    void window();
    void createsTrimmedEmptyFile_data();
    void createsTrimmedEmptyFile();
    void blankName_data();
    void blankName();
    void nameInUse();
    void typedCharacters_data();
    void typedCharacters();
    void typingStopsAt250();
    void pathLimit_data();
    void pathLimit();
    void pastedUnsafeNameRefused_data();
    void pastedUnsafeNameRefused();
    void fileSystemRefusal_data();
    void fileSystemRefusal();
    void enterDoesNothing_data();
    void enterDoesNothing();
    void focusHighlight();
    void everyCloseReturnsToHub_data();
    void everyCloseReturnsToHub();
    void showingAgainFindsEmptyField();
    void tabOrder();
    void keysEqualClicks_data();
    void keysEqualClicks();
    void encryptionChoice();
    void createsEncrypted_data();
    void createsEncrypted();
    void initialPasswordRefusesEncryption_data();
    void initialPasswordRefusesEncryption();
    void weakPasswordRefusesEncryption_data();
    void weakPasswordRefusesEncryption();
    void staleKeyFileNeverAttaches();
    void keyFileFailureTakesTheArchive();

private:
    // Wrapping a key at the normal cost would be slow, and several tests do it. As a member this
    // covers the whole run.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // Looked up at every call and never stored, because cleanup destroys the screens and init
    // makes others. The same holds for the two fields below.
    TfrmCreaArchivio *screen() const { return Screens::creaArchivio(); }
    QCheckBox *chkCifra() const { return screen()->findChild<QCheckBox *>(u"chkCifra"_s); }
    QLineEdit *txtFile() const { return screen()->findChild<QLineEdit *>(u"txtFile"_s); }
    void openFromHub() const;
    void paste(const QString &text) const;
    QStringList folderEntries() const;

    // Held through a pointer so that each test can drop the old folder and messages and start with
    // new ones.
    std::unique_ptr<GuiSeams> m_seams;
};

// Fresh screens for every test: nothing one test leaves behind reaches the
// next. The user has logged in with a password of their own (the folder
// holds no password file, which a few tests write).
void TestCreaArchivio::init()
{
    // Order matters: the folder must be in place and the user logged in before the screens are
    // made, and the screens must exist before the hub can be used.
    m_seams = std::make_unique<GuiSeams>();
    SessionPassword::set(ChangedPassword);
    Screens::createAll();
    openFromHub();
}

void TestCreaArchivio::cleanup()
{
    SessionPassword::clear();
    Screens::destroyAll();
    m_seams.reset();
}

// The way a user gets here: the hub's create button.
void TestCreaArchivio::openFromHub() const
{
    Screens::show(Screens::avvio());
    // A window receives keys and focus reliably only once it is active, so both the hub and the
    // new window are waited for.
    QVERIFY(QTest::qWaitForWindowActive(Screens::avvio()));
    click(Screens::avvio(), "btnCrea");
    QVERIFY(QTest::qWaitForWindowActive(screen()));
    // One window is shown at a time. A check that fails in this helper ends only the helper, but
    // the test is still marked as failed.
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestCreaArchivio::paste(const QString &text) const
{
    // Goes through the real clipboard and the paste key, since text set directly would bypass the
    // field's own handling. The field must be empty beforehand, as the text is then compared
    // whole.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(txtFile(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(txtFile()->text(), text);
}

QStringList TestCreaArchivio::folderEntries() const
{
    // Hidden and system entries are included so that nothing made by mistake is missed. QDir sorts
    // by name, ignoring case, unless told otherwise, and the expected lists below follow that
    // order.
    return QDir(m_seams->folder.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void TestCreaArchivio::window()
{
    QCOMPARE(screen()->windowTitle(), u" Archivio Ombrivo - Creazione nuovo diario"_s);
    QVERIFY(screen()->isMaximized());
    auto *container = screen()->findChild<QWidget *>(u"panContainer"_s);
    QVERIFY(container);
    QCOMPARE(container->size(), QSize(995, 692));
    // One pixel of difference is allowed, because the centre of an odd width such as 995 is
    // rounded to a whole pixel.
    const QPoint offCentre = container->geometry().center() - screen()->rect().center();
    QVERIFY(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1);
    // The label exists but stays out of sight. It carries the path of the last diary made, which
    // other tests read.
    QVERIFY(!screen()->findChild<QLabel *>(u"lblFile"_s)->isVisible());
    for (const char *name : {"btnApplica", "btnAnnulla", "imgGuida"})
        QCOMPARE(screen()->findChild<QAbstractButton *>(QString::fromLatin1(name))->cursor().shape(),
                 Qt::PointingHandCursor);
}

void TestCreaArchivio::createsTrimmedEmptyFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << u"Viaggi"_s << u"Viaggi.dia"_s;
    // Only the blanks at the ends are cut; the one inside stays.
    QTest::newRow("blanks around") << u"   Viaggi 2024  "_s << u"Viaggi 2024.dia"_s;
    QTest::newRow("accented") << u"Caffè è città"_s << u"Caffè è città.dia"_s;
    // Three dots and ".dia" make a file name that begins with four dots.
    QTest::newRow("dots") << u"..."_s << u"....dia"_s;
}

void TestCreaArchivio::createsTrimmedEmptyFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, fileName);
    type(txtFile(), typed);
    // The field keeps the blanks as typed. They are cut only when the name is used.
    QCOMPARE(txtFile()->text(), typed);
    click(screen(), "btnApplica");

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Information);
    QCOMPARE(records[0].text, CreatedInformation);
    // Exactly one entry: a plain diary has no key file or other companion.
    QCOMPARE(folderEntries(), QStringList{fileName});
    const QFileInfo created(m_seams->folder.file(fileName));
    QVERIFY(created.isFile());
    QCOMPARE(created.size(), 0);
    // The hidden label now holds the full path of the new file, which is still there at the next
    // showing.
    QCOMPARE(screen()->findChild<QLabel *>(u"lblFile"_s)->text(), m_seams->folder.file(fileName));
    QVERIFY(!screen()->isVisible());
    QVERIFY(Screens::avvio()->isVisible());
}

void TestCreaArchivio::blankName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    // Five blanks are cut to nothing, so this counts as no name at all.
    QTest::newRow("blanks") << u"     "_s;
}

void TestCreaArchivio::blankName()
{
    QFETCH(QString, typed);
    type(txtFile(), typed);
    // The focus is taken away first, so that finding it there afterwards proves the window put it
    // back.
    txtFile()->clearFocus();
    click(screen(), "btnApplica");

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Warning);
    QCOMPARE(records[0].text, EmptyNameWarning);
    QVERIFY(txtFile()->hasFocus());
    QVERIFY(folderEntries().isEmpty());
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
}

// The second attempt at the same name leaves the first diary as it was.
void TestCreaArchivio::nameInUse()
{
    type(txtFile(), u"Viaggi"_s);
    click(screen(), "btnApplica");
    // Takes the success message away, so that the count after the second attempt covers that
    // attempt alone.
    QCOMPARE(MessageDlg::takeRecords().size(), 1);
    const QString path = m_seams->folder.file(u"Viaggi.dia"_s);
    // The new archive is empty, so it gets some content here: without it, an overwritten diary
    // would look the same as an untouched one.
    writeFile(path, numberedPage(1));

    openFromHub();
    // The blanks show that the name is compared after trimming: " Viaggi " is the same diary as
    // "Viaggi".
    type(txtFile(), u" Viaggi "_s);
    click(screen(), "btnApplica");

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Warning);
    QCOMPARE(records[0].text, NameInUseWarning);
    QCOMPARE(readFile(path), numberedPage(1));
    QCOMPARE(folderEntries(), QStringList{u"Viaggi.dia"_s});
    // The text stays exactly as typed, so the user can correct it.
    QCOMPARE(txtFile()->text(), u" Viaggi "_s);
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestCreaArchivio::typedCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Thirteen characters, each typed between x and y, must vanish and leave "xy". Rows are named
    // by code because some of the characters are not ASCII.
    for (const QChar c : u"\"*/:<>?\\\u00B0\u00C7\u00D1\u00E7\u00F1"_s)
        QTest::addRow("filtered U+%04X", c.unicode()) << (u"x"_s + c + u"y"_s) << u"xy"_s;
    QTest::newRow("a/b:c") << u"a/b:c"_s << u"abc"_s;
    // The bar passes the typing filter but not the check made on creation, where the pasted name
    // "a|b" is refused.
    QTest::newRow("vertical bar") << u"x|y"_s << u"x|y"_s;
    QTest::newRow("e grave") << u"x\u00E8y"_s << u"x\u00E8y"_s;
    QTest::newRow("capital E grave") << u"\u00C8"_s << u"\u00C8"_s;
    QTest::newRow("punctuation") << u"a.b-c_d(e)!'f"_s << u"a.b-c_d(e)!'f"_s;
}

void TestCreaArchivio::typedCharacters()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    type(txtFile(), typed);
    QCOMPARE(txtFile()->text(), kept);
    // A character is dropped silently, with no message to interrupt the typing.
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

void TestCreaArchivio::typingStopsAt250()
{
    // Ten more than the field takes: the surplus is dropped and the first 250 stay.
    type(txtFile(), QString(260, u'n'));
    QCOMPARE(txtFile()->text(), QString(250, u'n'));
}

void TestCreaArchivio::pathLimit_data()
{
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<bool>("created");
    QTest::newRow("259 characters") << 259 << true;
    QTest::newRow("260 characters") << 260 << false;
}

// An archive path of 259 characters is the longest Windows holds: such a
// diary is created; one character more is refused before anything is made.
void TestCreaArchivio::pathLimit()
{
    QFETCH(int, pathLength);
    QFETCH(bool, created);
    // A folder deep enough that the path reaches its limit before the name
    // reaches the file system's.
    const QString deep = m_seams->folder.file(QString(60, u'c'));
    QVERIFY(QDir().mkdir(deep));
    // Makes the deep folder the program folder until the end of the test.
    standins::ProgramFolderStandIn inDeep(deep);
    // Hides the member function of the same name, which would look in the outer folder and always
    // find the deep one there.
    const auto folderEntries = [&deep] { return QDir(deep).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    // The 5 are the slash and the four characters of ".dia". With a folder path of 100 characters
    // and a limit of 259 the name gets 154, and 100 + 1 + 154 + 4 is 259 again.
    const QString name = QString(pathLength - int(deep.size()) - 5, u'n');
    const QString path = deep + u'/' + name + u".dia"_s;
    QCOMPARE(path.size(), pathLength);
    // Counted with its blanks, the name would go over the limit even in the first row, so that row
    // passes only if they are cut before the length is checked.
    paste(u"  "_s + name + u" "_s); // the blanks around it do not count
    click(screen(), "btnApplica");
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    if (created) {
        QCOMPARE(records[0].kind, MessageDlg::Kind::Information);
        QCOMPARE(records[0].text, CreatedInformation);
        QCOMPARE(folderEntries(), QStringList{name + u".dia"_s});
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(Screens::avvio()->isVisible());
    } else {
        QCOMPARE(records[0].kind, MessageDlg::Kind::Error);
        QVERIFY2(records[0].text.contains(u"troppo lungo"_s), qPrintable(records[0].text));
        QVERIFY(folderEntries().isEmpty());
        QVERIFY(screen()->isVisible());
    }
}

// Pasted text is not filtered, so names that would leave the program folder
// or that Windows could not hold are refused before anything is created.
void TestCreaArchivio::pastedUnsafeNameRefused_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("reason");
    // Where a file would appear if the name were followed as a path. Empty for the rows where no
    // such place is watched.
    QTest::addColumn<QString>("outside");
    // Taken from the program folder, this would climb one level and land beside it.
    QTest::newRow("parent folder") << u"../fuori"_s << u"il carattere /"_s << u"../fuori.dia"_s;
    QTest::newRow("absolute path") << u"/tmp/ombrivo-fuori"_s << u"il carattere /"_s << u"/tmp/ombrivo-fuori.dia"_s;
    QTest::newRow("backslash") << u"..\\fuori"_s << u"il carattere \\"_s << QString();
    QTest::newRow("colon") << u"a:b"_s << u"il carattere :"_s << QString();
    QTest::newRow("vertical bar") << u"a|b"_s << u"il carattere |"_s << QString();
    QTest::newRow("control") << u"a\u0001b"_s << u"un carattere di controllo"_s << QString();
    QTest::newRow("dot dot") << u".."_s << u"non può essere \"..\""_s << QString();
}

void TestCreaArchivio::pastedUnsafeNameRefused()
{
    QFETCH(QString, pasted);
    QFETCH(QString, reason);
    QFETCH(QString, outside);
    const QString outsidePath = outside.startsWith(u'/') ? outside : m_seams->folder.file(outside);
    // A file already there would make the last check meaningless, so the test stops before it
    // acts.
    QVERIFY(outside.isEmpty() || !QFileInfo::exists(outsidePath));

    paste(pasted);
    click(screen(), "btnApplica");

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Error);
    QVERIFY2(records[0].text.contains(reason), qPrintable(records[0].text));
    // Nothing may appear inside the folder either, for instance under a corrected form of the
    // name.
    QVERIFY(folderEntries().isEmpty());
    if (!outside.isEmpty())
        QVERIFY(!QFileInfo::exists(outsidePath));
    // The refused text is left in the field, and the window stays open for another try.
    QCOMPARE(txtFile()->text(), pasted);
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestCreaArchivio::fileSystemRefusal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("reason");
    // 200 accented letters fit the path limit but not the file system's 255
    // bytes for one name, nor the room its journal's names need.
    QTest::newRow("name too long for the file system")
        << QString(200, u'\u00E8') << false << u"Il nome del diario è troppo lungo per i file che il programma"_s;
    // Here the name is good and the refusal comes only from the attempt to create the file, so the
    // message is that of the failed creation.
    QTest::newRow("read-only folder") << u"Viaggi"_s << true << u"Impossibile creare il file di archivio"_s;
}

void TestCreaArchivio::fileSystemRefusal()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, reason);
    // Optional, so that the lock is taken for one row only and can be released before the test
    // ends.
    std::optional<LockedFolder> locked;
    if (readOnlyFolder) {
        locked.emplace(m_seams->folder.path());
        // Some accounts and file systems ignore folder rights. The file would then be created, and
        // the row would fail without saying anything about the window.
        if (!locked->available())
            QSKIP("this file system cannot lock the folder");
    }
    paste(name);
    click(screen(), "btnApplica");
    // Unlocked as soon as the attempt is over, so that the checks and the removal of the folder
    // work with normal rights.
    locked.reset();

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Error);
    QVERIFY2(records[0].text.startsWith(reason), qPrintable(records[0].text));
    QVERIFY(folderEntries().isEmpty());
    QCOMPARE(txtFile()->text(), name);
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestCreaArchivio::enterDoesNothing_data()
{
    QTest::addColumn<int>("key");
    // Return is the key of the main keyboard and Enter the one of the number pad. Qt reports them
    // as different keys, so both are tried.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestCreaArchivio::enterDoesNothing()
{
    QFETCH(int, key);
    type(txtFile(), u"Viaggi"_s);
    // A good name is in the field, so a default button that reacted to the key would create the
    // diary at once.
    QTest::keyClick(txtFile(), Qt::Key(key));
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QVERIFY(folderEntries().isEmpty());
    QCOMPARE(txtFile()->text(), u"Viaggi"_s);
    QVERIFY(txtFile()->hasFocus());
    QVERIFY(screen()->isVisible());
}

// Yellow while the field has the focus, alice blue otherwise, in a sky-blue
// frame.
void TestCreaArchivio::focusHighlight()
{
    QLineEdit *field = txtFile();
    // Four pixels from the right edge, clear of the frame and far from the cursor, which stands at
    // the left of an empty field.
    const QPoint inside(field->width() - 4, field->height() / 2);
    // The first column of pixels belongs to the frame, whose colour must not change with the
    // focus.
    const QPoint frame(0, field->height() / 2);
    QVERIFY(field->hasFocus());
    QImage image = field->grab().toImage();
    QCOMPARE(image.pixelColor(inside), QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(image.pixelColor(frame), QColor(0x87, 0xCE, 0xEB));

    field->clearFocus();
    image = field->grab().toImage();
    QCOMPARE(image.pixelColor(inside), QColor(0xF0, 0xF8, 0xFF));
    QCOMPARE(image.pixelColor(frame), QColor(0x87, 0xCE, 0xEB));
}

void TestCreaArchivio::everyCloseReturnsToHub_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Annulla") << true;
    QTest::newRow("window close") << false;
}

void TestCreaArchivio::everyCloseReturnsToHub()
{
    QFETCH(bool, byButton);
    // With a valid name in the field, a close that also created the diary would leave a file
    // behind.
    type(txtFile(), u"Viaggi"_s);
    if (byButton)
        click(screen(), "btnAnnulla");
    else
        screen()->close();
    QVERIFY(!screen()->isVisible());
    QVERIFY(Screens::avvio()->isVisible());
    // The typed name is given up without a question.
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QVERIFY(folderEntries().isEmpty());
}

void TestCreaArchivio::showingAgainFindsEmptyField()
{
    type(txtFile(), u"Primo"_s);
    click(screen(), "btnApplica");
    QVERIFY(Screens::avvio()->isVisible());
    // Discards the success message, which is not under test here.
    MessageDlg::takeRecords();

    openFromHub();
    // The field is emptied at each showing, but the hidden label still holds the path of the diary
    // made before.
    QCOMPARE(txtFile()->text(), QString());
    QVERIFY(txtFile()->hasFocus());
    QCOMPARE(screen()->findChild<QLabel *>(u"lblFile"_s)->text(), m_seams->folder.file(u"Primo.dia"_s));
}

// The name and its check box, then the commands in reading order.
void TestCreaArchivio::tabOrder()
{
    QCOMPARE(screen()->focusWidget(), txtFile());
    // Follows the Tab key from the name field until it comes round again, so a control missing
    // from the chain or added to it changes the list.
    QCOMPARE(tabCycle(txtFile()),
             (QStringList{u"txtFile"_s, u"chkCifra"_s, u"imgGuida"_s, u"btnAnnulla"_s, u"btnApplica"_s}));
}

void TestCreaArchivio::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("typed");
    QTest::newRow("create") << QByteArray("btnApplica") << u"Viaggi"_s;
    // Leads to the warning about the missing name, so the keys are compared on a refusal as well.
    QTest::newRow("create without a name") << QByteArray("btnApplica") << u"  "_s;
    QTest::newRow("cancel") << QByteArray("btnAnnulla") << u"Viaggi"_s;
    QTest::newRow("help") << QByteArray("imgGuida") << u"Viaggi"_s;
}

// Space and Enter on a focused command do what its click does: the same
// file, the same messages, the same way back to the hub.
void TestCreaArchivio::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, typed);
    QList<QStringList> outcomes;
    for (const Press how : {Press::Click, Press::Space, Press::Enter}) {
        // Each way of pressing starts from a new folder and new screens. Without this the second
        // round would find the name already in use and end differently.
        cleanup();
        init();
        QStringList seen;
        // Stands in for the help window, noting its title and the window it opens over. It is set
        // in every round because it writes to that round's own list.
        ModalDialog::setStandIn([&](QDialog &dialog) {
            seen << find<QLabel>(&dialog, "lblTitolo")->text() + u" over " + dialog.parentWidget()->objectName();
        });
        type(txtFile(), typed);
        press(find<QAbstractButton>(screen(), command.constData()), how);
        for (const Message &message : messages())
            seen << message.second;
        // Entries are names without their folder, so rounds in different temporary folders can be
        // compared.
        seen << folderEntries() << txtFile()->text() << (screen()->isVisible() ? u"screen shown"_s : u"screen hidden"_s)
             << (Screens::avvio()->isVisible() ? u"hub shown"_s : u"hub hidden"_s);
        outcomes << seen;
    }
    // The first outcome is the mouse click, and the two keys must match it entry by entry.
    QCOMPARE(outcomes[1], outcomes[0]);
    QCOMPARE(outcomes[2], outcomes[0]);
}

// The choice to encrypt: off at every showing, reached with Tab, ticked with
// Space, named by its text and described by its hint.
void TestCreaArchivio::encryptionChoice()
{
    QCheckBox *box = chkCifra();
    QCOMPARE(box->text(), u"Cifra i testi riservati di questo diario"_s);
    // A screen reader announces the accessible name and description, so these must repeat the text
    // and the hint that others can see.
    QCOMPARE(box->accessibleName(), box->text());
    QVERIFY(!box->statusTip().isEmpty());
    QCOMPARE(box->accessibleDescription(), box->statusTip());
    QCOMPARE(box->toolTip(), box->statusTip());
    QVERIFY(box->isVisible());
    QVERIFY(!box->isChecked());

    QTest::keyClick(txtFile(), Qt::Key_Tab);
    QCOMPARE(screen()->focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
    QVERIFY(MessageDlg::takeRecords().isEmpty());

    // Left while ticked, so that the check after reopening proves the choice is not remembered.
    click(screen(), "btnAnnulla");
    openFromHub();
    QVERIFY(!chkCifra()->isChecked());
}

void TestCreaArchivio::createsEncrypted_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("not confirmed") << false;
}

// An encrypted diary is its empty archive and a key file that the access
// password opens; the user confirms first, told that a forgotten password
// cannot be recovered.
void TestCreaArchivio::createsEncrypted()
{
    QFETCH(bool, confirmed);
    useAccessPassword(ChangedPassword);
    const QString passwordFile = QString::fromLatin1(PasswordFileName);
    type(txtFile(), u"Segreti"_s);
    QTest::keyClick(txtFile(), Qt::Key_Tab);
    QTest::keyClick(chkCifra(), Qt::Key_Space);
    // The answer must be waiting before the click, because the question is asked and answered
    // while the click is being handled.
    MessageDlg::queueAnswer(confirmed ? MessageDlg::Answer::Yes : MessageDlg::Answer::No);
    click(screen(), "btnApplica");

    const auto records = messages();
    QVERIFY(!records.isEmpty());
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    QVERIFY2(records[0].second.contains(EncryptionNotices::forgottenPassword()), qPrintable(records[0].second));
    const QString archive = m_seams->folder.file(u"Segreti.dia"_s);
    if (!confirmed) {
        QCOMPARE(records.size(), 1);
        // After a No, only the password file written above is in the folder: neither archive nor
        // key was made before the question.
        QCOMPARE(folderEntries(), QStringList{passwordFile});
        QVERIFY(screen()->isVisible());
        // The tick stays, so the user can think again without starting over.
        QVERIFY(chkCifra()->isChecked());
        return;
    }
    // The first record was examined above and is compared with itself here. What this line checks
    // is that exactly one more box follows, the one for success.
    QCOMPARE(records, (QList<Message>{records[0], informationBox(CreatedInformation)}));
    QCOMPARE(folderEntries(), (QStringList{u"Segreti.dia"_s, u"Segreti.dia-key"_s, passwordFile}));
    // The archive is as empty as a plain one. At this point the key file beside it is all that
    // marks the diary as encrypted.
    QCOMPARE(QFileInfo(archive).size(), 0);
    QVERIFY(DiaryKey::isEncrypted(archive));
    std::optional<DataKey> key;
    QCOMPARE(DiaryKey::unwrap(DiaryKey::read(archive), PasswordComparisonForm(ChangedPassword), key),
             DiaryKey::Outcome::Opened);
    // A wrong password must be reported as such. Otherwise the check before it would also pass
    // with a key that opens for anyone.
    QCOMPARE(DiaryKey::unwrap(DiaryKey::read(archive), PasswordComparisonForm(u"altra"_s), key),
             DiaryKey::Outcome::WrongPassword);
    QVERIFY(Screens::avvio()->isVisible());
}

void TestCreaArchivio::initialPasswordRefusesEncryption_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
}

// Under the password printed on the login screen, the box does not stay
// ticked: the user is asked to change the password first.
void TestCreaArchivio::initialPasswordRefusesEncryption()
{
    QFETCH(bool, byKeyboard);
    useAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword));
    if (byKeyboard) {
        // The keyboard row gives the box the focus directly, as Tab would, and then ticks it with
        // Space.
        chkCifra()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chkCifra(), Qt::Key_Space);
    } else {
        // Aimed at the tick square on the left. A check box reacts only on its square and its
        // text, and the middle of a wide one may be beyond both.
        QTest::mouseClick(chkCifra(), Qt::LeftButton, Qt::NoModifier, QPoint(8, chkCifra()->height() / 2));
    }
    QVERIFY(!chkCifra()->isChecked());
    QCOMPARE(messages(), QList<Message>{warningBox(EncryptionNotices::initialPasswordRefusal())});

    // The refusal concerns encryption alone: a plain diary can still be made under the same
    // password, and it gets no key file.
    type(txtFile(), u"Aperto"_s);
    click(screen(), "btnApplica");
    QCOMPARE(messages(), QList<Message>{informationBox(CreatedInformation)});
    QVERIFY(!DiaryKey::isEncrypted(m_seams->folder.file(u"Aperto.dia"_s)));
}

void TestCreaArchivio::weakPasswordRefusesEncryption_data()
{
    // The rows are shared with other tests. Each gives a password, how it is stored and the
    // refusal to expect.
    weakpasswords::addRows();
}

// A password too short, or one anyone with the password file could once
// read, protects no key: the box does not stay ticked, and the user is told
// why.
void TestCreaArchivio::weakPasswordRefusesEncryption()
{
    QFETCH(bool, scrambled);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    // Replaces the good password that init had set, before the box is clicked.
    weakpasswords::logIn(scrambled, password);
    QTest::mouseClick(chkCifra(), Qt::LeftButton, Qt::NoModifier, QPoint(8, chkCifra()->height() / 2));
    QVERIFY(!chkCifra()->isChecked());
    QCOMPARE(messages(), QList<Message>{warningBox(refusal)});
}

// A key file left by a deleted diary of the same name would make the new
// diary look encrypted under a key that no page needs.
void TestCreaArchivio::staleKeyFileNeverAttaches()
{
    const QString archive = m_seams->folder.file(u"Viaggi.dia"_s);
    // A well-formed key file, so that only its removal, and not a failure to read it, can make the
    // new diary count as plain.
    writeFile(DiaryKey::keyPathOf(archive), DiaryKey::wrap(DataKey::random(), u"VECCHIA"_s));
    type(txtFile(), u"Viaggi"_s);
    click(screen(), "btnApplica");
    QCOMPARE(messages(), QList<Message>{informationBox(CreatedInformation)});
    QVERIFY(QFileInfo::exists(archive));
    QVERIFY(!DiaryKey::isEncrypted(archive));
}

// An encrypted diary never lies without its key: when the key file cannot
// be written, the new archive goes too and the failure is reported.
void TestCreaArchivio::keyFileFailureTakesTheArchive()
{
    const QString archive = m_seams->folder.file(u"Segreti.dia"_s);
    // A folder stands where the key file should go, so writing the key fails although the archive
    // beside it can be created.
    QVERIFY(QDir().mkdir(DiaryKey::keyPathOf(archive)));
    type(txtFile(), u"Segreti"_s);
    QTest::keyClick(txtFile(), Qt::Key_Tab);
    QTest::keyClick(chkCifra(), Qt::Key_Space);
    click(screen(), "btnApplica");
    const auto records = messages();
    // The question comes first and the error second. A single record would mean that the creation
    // was never attempted.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].first, MessageDlg::Kind::Error);
    // The archive made in this attempt is taken away, so the same name can be tried again.
    QVERIFY(!QFileInfo::exists(archive));
    QVERIFY(screen()->isVisible());
}

// The moc output is included below because the class is declared in this source, where the build
// would not otherwise compile it.
OMBRIVO_GUI_TEST_MAIN(TestCreaArchivio)
#include "tst_creaarchivio.moc"
