#include "support/LockedFolder.h"

#include "platform/FolderChoice.h"
#include "platform/IoError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using FolderChoice::Mode;

namespace {
const QString Marker = u"unins000.dll"_s;

// The environment variable as it was, put back when the test ends.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name) : m_name(name), m_set(qEnvironmentVariableIsSet(name))
    {
        m_value = qgetenv(name);
    }
    ~EnvironmentGuard()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_set;
    QByteArray m_value;
};

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}
} // namespace

// Where the program keeps its files: beside itself when its folder holds the
// password file, in the user's own data folder otherwise.
class TestFolderChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QString::fromLatin1(FolderChoice::ApplicationName)); }
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(u"prefix/bin"_s));
        QVERIFY(QDir(m_root->path()).mkpath(u"home"_s));
        QVERIFY(QDir(m_root->path()).mkpath(u"xdg"_s));
    }
    void cleanup() { m_root.reset(); }

    void choosesByPasswordFile_data();
    void choosesByPasswordFile();
    void dataFolderCreatedOwnerOnly();
    void existingDataFolderKeepsItsRights();
    void portableCreatesNothing();
    void uncreatableDataFolderIsReported_data();
    void uncreatableDataFolderIsReported();

private:
    QString under(const QString &relative) const { return QDir::cleanPath(m_root->path() + u'/' + relative); }
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestFolderChoice::choosesByPasswordFile_data()
{
    QTest::addColumn<bool>("passwordFile");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("xdgDataHome");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("data"); // under the test's root

    QTest::newRow("password file, writable folder") << true << true << true << Mode::Portable << u"prefix/bin"_s;
    QTest::newRow("password file, read-only folder") << true << false << true << Mode::Portable << u"prefix/bin"_s;
    QTest::newRow("writable folder without it") << false << true << true << Mode::Installed << u"xdg/Ombrivo"_s;
    QTest::newRow("read-only folder without it") << false << false << true << Mode::Installed << u"xdg/Ombrivo"_s;
    QTest::newRow("no XDG_DATA_HOME") << false << true << false << Mode::Installed << u"home/.local/share/Ombrivo"_s;
}

void TestFolderChoice::choosesByPasswordFile()
{
    QFETCH(bool, passwordFile);
    QFETCH(bool, writable);
    QFETCH(bool, xdgDataHome);
    QFETCH(Mode, mode);
    QFETCH(QString, data);

    const EnvironmentGuard home("HOME"), xdg("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(under(u"home"_s)));
    if (xdgDataHome)
        qputenv("XDG_DATA_HOME", QFile::encodeName(under(u"xdg"_s)));
    else
        qunsetenv("XDG_DATA_HOME");

    const QString program = under(u"prefix/bin"_s);
    if (passwordFile) {
        QFile file(program + u'/' + Marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Whether the folder can be written never decides: root writes
    // everywhere, and an installed program's folder is read-only to others.
    std::unique_ptr<LockedFolder> lock;
    if (!writable) {
        lock = std::make_unique<LockedFolder>(program);
        if (!lock->available())
            QSKIP("this file system cannot lock a folder");
    }

    const FolderChoice::Folders folders = FolderChoice::choose(program, Marker);
    QCOMPARE(folders.mode, mode);
    QCOMPARE(QDir::cleanPath(folders.data), under(data));
    // The guide: beside the program when portable, in the shared data that
    // the install rules lay out beside the executable's folder otherwise.
    QCOMPARE(folders.installed, mode == Mode::Portable ? under(u"prefix/bin"_s) : under(u"prefix/share/ombrivo"_s));
    // Choosing creates nothing.
    QVERIFY(!QFileInfo::exists(under(u"xdg/Ombrivo"_s)));
    QVERIFY(!QFileInfo::exists(under(u"home/.local"_s)));
}

void TestFolderChoice::dataFolderCreatedOwnerOnly()
{
    const QString data = under(u"home/.local/share/Ombrivo"_s);
    FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)});
    QVERIFY(QFileInfo(data).isDir());
    QCOMPARE(modeOf(data), mode_t(0700));
    // Preparing again finds it ready.
    FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)});
    QCOMPARE(modeOf(data), mode_t(0700));
}

// A folder that the user made, or widened, stays as it is: never widened,
// never narrowed behind the user's back.
void TestFolderChoice::existingDataFolderKeepsItsRights()
{
    const QString data = under(u"xdg/Ombrivo"_s);
    QVERIFY(QDir().mkdir(data));
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
    FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)});
    QCOMPARE(modeOf(data), mode_t(0755));
}

void TestFolderChoice::portableCreatesNothing()
{
    const QString missing = under(u"nowhere"_s);
    FolderChoice::prepare({Mode::Portable, missing, missing});
    QVERIFY(!QFileInfo::exists(missing));
}

void TestFolderChoice::uncreatableDataFolderIsReported_data()
{
    QTest::addColumn<QString>("data");
    // A plain file where a folder of the path should be: no account, root
    // included, can create the folder.
    QTest::newRow("parent is a file") << u"blocker/Ombrivo"_s;
    QTest::newRow("the folder is a file") << u"blocker"_s;
    QTest::newRow("no home at all") << QString();
}

void TestFolderChoice::uncreatableDataFolderIsReported()
{
    QFETCH(QString, data);
    QFile blocker(under(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString path = data.isEmpty() ? QString() : under(data);
    try {
        FolderChoice::prepare({Mode::Installed, path, under(u"prefix/share/ombrivo"_s)});
        QFAIL("no error for a data folder that cannot be made");
    } catch (const IoError &error) {
        QVERIFY2(error.description().startsWith(path.isEmpty() ? u"Impossibile trovare la cartella dei dati"_s
                                                               : u"Impossibile creare la cartella dei dati "_s +
                                                                     QDir::toNativeSeparators(path)),
                 qPrintable(error.description()));
    }
    QVERIFY(QFileInfo(under(u"blocker"_s)).isFile());
}

QTEST_GUILESS_MAIN(TestFolderChoice)
#include "tst_folderchoice.moc"
