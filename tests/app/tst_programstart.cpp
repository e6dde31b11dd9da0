// The whole program as the entry point runs it: its application object,
// the choice of its folder and its login window. The program reads no
// command line: the options Qt would otherwise take from it change nothing.

#include "access/Password.h"
#include "access/PasswordFile.h"
#include "app/Application.h"
#include "app/Screens.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"

#include <BuildSettings.h>

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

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
        QWidget *login = Screens::Password();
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

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_home;
    Observed m_plain;
};

void TestProgramStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qAddPreRoutine(watchStart);
    // A light hash keeps the first start quick; the stored hash carries its
    // own cost, so checking it is unaffected.
    SetPasswordHashLimits(MinimumHashLimits());
    MessageDlg::setTestMode(true);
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
    QCOMPARE(run({}), 0);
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
    QVERIFY(!Screens::Password());
    const QList<MessageDlg::Record> records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Error);
    QVERIFY2(records[0].text.startsWith(u"Impossibile creare la cartella dei dati "_s + blocker + u"/Ombrivo: "_s),
             qPrintable(records[0].text));
}

QTEST_APPLESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
