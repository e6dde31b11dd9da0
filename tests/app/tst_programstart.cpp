// The whole program as the entry point runs it: its application object,
// the choice of its folder and its login window. The program reads no
// command line: the options Qt would otherwise take from it change nothing.

#include "access/Password.h"
#include "access/PasswordFile.h"
#include "app/Application.h"
#include "app/Screens.h"
#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"
#include "storage/Archive.h"
#include "support/StandIns.h"

#include <BuildSettings.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What a run of the program looked like once its login window was up.
struct Observed
{
    bool loginShown = false;
    QString styleSheet;
    QString style;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QString platform;
    QString loginTitle;
    QStringList arguments;
    bool windowIcon = false;
    QString desktopFileName;
    QString folder;
    QString programFolder;
    // The login screen's notice, when it shows one.
    QString notice;
};

Observed &observed()
{
    static Observed o;
    return o;
}

// Runs once the application object exists: looks at the program as soon as
// its login window is shown, then ends the run.
void watchStart()
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer] {
        QWidget *login = Screens::password();
        if (!login || !login->isVisible() || !login->windowHandle())
            return;
        timer->stop();
        Observed &o = observed();
        o.loginShown = true;
        o.styleSheet = qApp->styleSheet();
        o.style = QApplication::style()->name();
        o.direction = QGuiApplication::layoutDirection();
        o.platform = QGuiApplication::platformName();
        o.loginTitle = login->windowHandle()->title();
        o.arguments = QCoreApplication::arguments();
        o.windowIcon = !login->windowIcon().isNull();
        o.desktopFileName = QGuiApplication::desktopFileName();
        o.folder = ProgramFolder::path();
        o.programFolder = QCoreApplication::applicationDirPath();
        if (const auto *notice = login->findChild<QLabel *>(u"lblAvviso"_s); notice && notice->isVisible())
            o.notice = notice->text();
        // Qt keeps these beyond its application object: the next run must
        // start clean, whatever this one took on.
        qApp->setStyleSheet(QString());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::exit(0);
    });
    timer->start();
}

int run(const QStringList &options)
{
    observed() = {};
    QList<QByteArray> bytes{QByteArrayLiteral("ombrivo")};
    for (const QString &option : options)
        bytes.append(option.toLocal8Bit());
    QList<char *> argv;
    for (QByteArray &b : bytes)
        argv.append(b.data());
    argv.append(nullptr);
    return RunOmbrivo(int(bytes.size()), argv.data());
}

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Whether a diary whose name is a link opens, under the policy the last start
// left.
bool diaryOpensThroughLink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"altrove.dia"_s);
    const QString link = dir.filePath(u"collegato.dia"_s);
    QFile made(target);
    if (!made.open(QIODevice::WriteOnly) || !QFile::link(target, link))
        qFatal("cannot prepare a linked diary in %s", qPrintable(dir.path()));
    made.close();
    try {
        Archive::OpenArchive(link);
        return true;
    } catch (const IoError &) {
        return false;
    }
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void installedFirstStart();
    void optionsChangeNothing_data();
    void optionsChangeNothing();
    void uncreatableDataFolderIsReported();
    void missingPasswordFileIsSaid_data();
    void missingPasswordFileIsSaid();
    void portableStaysPortableWithoutPasswordFile();
    void untrustedDataFolderIsRefused_data();
    void untrustedDataFolderIsRefused();

private:
    // A light hash keeps the first start quick; the stored hash carries its
    // own cost, so checking it is unaffected.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_home;
    Observed m_plain;
};

void TestProgramStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qAddPreRoutine(watchStart);
    MessageDlg::setStandIn(true);
    // The test program's folder holds no password file: the program runs as
    // installed, in a data folder under a home of the test's own.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path()));
    QCOMPARE(run({}), 0);
    m_plain = observed();
    QVERIFY(m_plain.loginShown);
}

void TestProgramStart::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path()));
}

void TestProgramStart::cleanup()
{
    QCOMPARE(MessageDlg::takeRecords().size(), 0);
}

// Installed, the first start makes the user's data folder, owner-only, and
// lays out the password file of a new installation in it.
void TestProgramStart::installedFirstStart()
{
    // The start decides whether diaries open through links, whatever held
    // before: installed, a link in the data folder could lead anywhere.
    FileOps::setArchiveLinks(FileOps::Links::Follow);
    QCOMPARE(run({}), 0);
    QVERIFY(!diaryOpensThroughLink());
    const QString data = m_home->path() + u"/Ombrivo/"_s;
    QCOMPARE(observed().folder, data);
    QCOMPARE(modeOf(data), mode_t(0700));
    const QString passwordFile = data + QString::fromLatin1(PasswordFileName);
    QVERIFY(QFile::exists(passwordFile));
    QCOMPARE(modeOf(passwordFile), mode_t(0600));
    QVERIFY(CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));

    // A later start keeps the password the user chose.
    WriteStoredPassword(u"scelta dall'utente"_s);
    QCOMPARE(run({}), 0);
    QVERIFY(CheckAccessPassword(u"scelta dall'utente"_s));
    QVERIFY(!CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));

    // The windows carry the program's icon and name the desktop entry that
    // the taskbar matches them with.
    QVERIFY(observed().windowIcon);
    QCOMPARE(observed().desktopFileName, u"ombrivo"_s);
}

void TestProgramStart::optionsChangeNothing_data()
{
    QTest::addColumn<QStringList>("options");
    const QString sheet = m_dir.filePath(u"rosso.qss"_s);
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("* { background: red; color: red; }");
    file.close();
    QTest::newRow("-stylesheet") << QStringList{u"-stylesheet"_s, sheet};
    QTest::newRow("-stylesheet=") << QStringList{u"-stylesheet="_s + sheet};
    QTest::newRow("-qwindowtitle") << QStringList{u"-qwindowtitle"_s, u"Intruso"_s};
    QTest::newRow("-reverse") << QStringList{u"-reverse"_s};
    QTest::newRow("-platform") << QStringList{u"-platform"_s, u"minimal"_s};
    // Last of the single options: Qt keeps a style override for any later
    // application object, which no public call takes back.
    QTest::newRow("-style") << QStringList{u"-style"_s, u"windows"_s};
    QTest::newRow("all at once") << QStringList{u"-reverse"_s, u"-style"_s,      u"windows"_s, u"-qwindowtitle"_s,
                                                u"Intruso"_s,  u"-stylesheet"_s, sheet,        u"-platform"_s,
                                                u"minimal"_s,  u"pagina.dia"_s};
}

void TestProgramStart::optionsChangeNothing()
{
    QFETCH(QStringList, options);
    QCOMPARE(run(options), 0);
    const Observed &o = observed();
    QVERIFY(o.loginShown);
    QCOMPARE(o.styleSheet, m_plain.styleSheet);
    QCOMPARE(o.style, m_plain.style);
    QCOMPARE(o.direction, m_plain.direction);
    // The platform comes from the environment, as the tests set it.
    QCOMPARE(o.platform, u"offscreen"_s);
    QCOMPARE(o.loginTitle, m_plain.loginTitle);
    QVERIFY(!o.loginTitle.contains(u"Intruso"_s));
    QCOMPARE(o.arguments, QStringList{m_plain.arguments});
    QCOMPARE(o.arguments.size(), 1);
}

// A data folder that cannot be made is reported through the general error
// report, and the program ends without showing anything else.
void TestProgramStart::uncreatableDataFolderIsReported()
{
    const QString blocker = m_home->filePath(u"file"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));

    QVERIFY(run({}) != 0);
    QVERIFY(!observed().loginShown);
    QVERIFY(!Screens::password());
    const QList<MessageDlg::Record> records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Error);
    QVERIFY2(records[0].text.startsWith(u"Impossibile creare la cartella dei dati "_s + blocker + u"/Ombrivo: "_s),
             qPrintable(records[0].text));
}

void TestProgramStart::missingPasswordFileIsSaid_data()
{
    QTest::addColumn<bool>("folderInUse");
    QTest::addColumn<bool>("passwordFile");
    QTest::newRow("first start") << false << false;
    QTest::newRow("folder in use, password file gone") << true << false;
    QTest::newRow("folder in use, password file there") << true << true;
}

// The password file of a new installation is written silently only into a
// data folder made now. One gone from a folder in use is written again too,
// since the user must be able to get in, but the login screen says so: a
// reset of the password is never silent.
void TestProgramStart::missingPasswordFileIsSaid()
{
    QFETCH(bool, folderInUse);
    QFETCH(bool, passwordFile);
    const QString data = m_home->path() + u"/Ombrivo/"_s;
    const QString file = data + QString::fromLatin1(PasswordFileName);
    if (folderInUse) {
        QVERIFY(QDir().mkdir(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile diary(data + u"Lavoro.dia"_s);
        QVERIFY(diary.open(QIODevice::WriteOnly));
    }
    if (passwordFile)
        WriteStoredPassword(u"scelta dall'utente"_s, file);

    QCOMPARE(run({}), 0);
    QVERIFY(observed().loginShown);
    QCOMPARE(observed().folder, data);
    const bool said = folderInUse && !passwordFile;
    QCOMPARE(observed().notice,
             said ? u"Il file della password mancava ed è stato ricreato: vale di nuovo la password iniziale."_s
                  : QString());
    QCOMPARE(modeOf(file), mode_t(0600));
    QCOMPARE(CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)), !passwordFile);
}

// A program folder that holds diaries stays the program's folder when its
// password file is deleted: the password is reset there, with the notice,
// and the diaries stay in the list.
void TestProgramStart::portableStaysPortableWithoutPasswordFile()
{
    const QString program = m_plain.programFolder;
    const QString diary = program + u"/Prova portatile.dia"_s;
    const QString file = program + u'/' + QString::fromLatin1(PasswordFileName);
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        QSKIP("the test program's folder holds a password file");
    if (::access(QFile::encodeName(program).constData(), W_OK) != 0)
        QSKIP("the test program's folder cannot be written by this account");
    const auto removeBoth = qScopeGuard([&] {
        QFile::remove(diary);
        QFile::remove(file);
    });
    QFile made(diary);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();

    FileOps::setArchiveLinks(FileOps::Links::Refuse);
    QCOMPARE(run({}), 0);
    QCOMPARE(observed().folder, program + u'/');
    // A portable folder is the user's own arrangement: links to diaries kept
    // elsewhere are followed.
    QVERIFY(diaryOpensThroughLink());
    QCOMPARE(observed().notice,
             u"Il file della password mancava ed è stato ricreato: vale di nuovo la password iniziale."_s);
    QVERIFY(CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));
    QVERIFY(!QFileInfo::exists(m_home->path() + u"/Ombrivo"_s));
}

void TestProgramStart::untrustedDataFolderIsRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("group and others can write") << u"0777"_s;
    QTest::newRow("a link to a folder") << u"link"_s;
    QTest::newRow("made by another account") << u"other"_s;
}

// A data folder that someone else could have prepared is refused at start,
// with a message naming it, and nothing in it is read, written or made: not
// the password file, not the editor defaults that another account left
// open to everybody, not a link that leads to the user's own files.
void TestProgramStart::untrustedDataFolderIsRefused()
{
    QFETCH(QString, what);
    const QString data = m_home->path() + u"/Ombrivo"_s;
    const QString real = m_home->path() + u"/altrove"_s;
    QVERIFY(QDir().mkdir(what == u"link" ? real : data));
    if (what == u"link")
        QVERIFY(QFile::link(real, data));
    QFile defaults(data + u"/Impostazioni.ini"_s);
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    const QByteArray planted("[Diario]\r\nAutore=Piantato\r\n");
    defaults.write(planted);
    defaults.close();
    QVERIFY(QFile::setPermissions(defaults.fileName(), QFile::Permissions(0x6666)));
    QVERIFY(QFile::link(m_home->filePath(u"profilo"_s), data + u"/Lavoro.dia"_s));
    if (what == u"other") {
        if (::geteuid() != 0)
            QSKIP("only root can hand a folder to another account");
        QCOMPARE(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
    } else if (what != u"link") {
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), 0777), 0);
    }
    const QStringList before =
        QDir(data).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    QVERIFY(run({}) != 0);
    QVERIFY(!observed().loginShown);
    const QList<MessageDlg::Record> records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Error);
    QVERIFY2(records[0].text.startsWith(u"La cartella dei dati "_s + data + u' '), qPrintable(records[0].text));
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(m_home->filePath(u"profilo"_s)));
    QCOMPARE(QFileInfo(defaults.fileName()).size(), planted.size());
}

QTEST_APPLESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
