#include "support/LockedFolder.h"

#include "platform/FolderChoice.h"
#include "platform/IoError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using FolderChoice::Mode;

namespace {
const QString Marker = u"unins000.dll"_s;
const QStringList DataFiles{u"*.dia"_s, u"Impostazioni.ini"_s};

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

// Another account than the one running the test; only root can hand a
// folder to it.
constexpr uid_t OtherAccount = 65534;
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
    void untrustedDataFolderRefused_data();
    void untrustedDataFolderRefused();
    void foldersAboveChecked_data();
    void foldersAboveChecked();
    void dataHome_data();
    void dataHome();

private:
    QString under(const QString &relative) const { return QDir::cleanPath(m_root->path() + u'/' + relative); }
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestFolderChoice::choosesByPasswordFile_data()
{
    QTest::addColumn<QString>("beside"); // a file beside the program: none, a name, or "link" for a dangling one
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("xdgDataHome");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("data"); // under the test's root

    const QString portable = u"prefix/bin"_s;
    QTest::newRow("password file, writable folder") << Marker << true << true << Mode::Portable << portable;
    QTest::newRow("password file, read-only folder") << Marker << false << true << Mode::Portable << portable;
    QTest::newRow("writable folder without it") << QString() << true << true << Mode::Installed << u"xdg/Ombrivo"_s;
    QTest::newRow("read-only folder without it") << QString() << false << true << Mode::Installed << u"xdg/Ombrivo"_s;
    QTest::newRow("no XDG_DATA_HOME") << QString() << true << false << Mode::Installed
                                      << u"home/.local/share/Ombrivo"_s;
    // The password file gone, what the user keeps there holds the program
    // in its folder: deleting that file resets the password, nothing more.
    QTest::newRow("a diary without it") << u"Lavoro.dia"_s << true << true << Mode::Portable << portable;
    QTest::newRow("a diary in capitals without it") << u"VIAGGI.DIA"_s << false << true << Mode::Portable << portable;
    QTest::newRow("editor defaults without it") << u"Impostazioni.ini"_s << true << true << Mode::Portable << portable;
    QTest::newRow("password file a dangling link") << u"link"_s << true << true << Mode::Portable << portable;
    QTest::newRow("only other files") << u"Lavoro.txt"_s << true << true << Mode::Installed << u"xdg/Ombrivo"_s;
}

void TestFolderChoice::choosesByPasswordFile()
{
    QFETCH(QString, beside);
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
    if (beside == u"link") {
        QVERIFY(QFile::link(under(u"nowhere"_s), program + u'/' + Marker));
    } else if (!beside.isEmpty()) {
        QFile file(program + u'/' + beside);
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

    const FolderChoice::Folders folders = FolderChoice::choose(program, Marker, DataFiles);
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
    QVERIFY(FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)}));
    QVERIFY(QFileInfo(data).isDir());
    QCOMPARE(modeOf(data), mode_t(0700));
    // Preparing again finds it ready.
    QVERIFY(!FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)}));
    QCOMPARE(modeOf(data), mode_t(0700));
}

// A folder that the user made, or opened to reading, stays as it is: never
// widened, never narrowed behind the user's back.
void TestFolderChoice::existingDataFolderKeepsItsRights()
{
    const QString data = under(u"xdg/Ombrivo"_s);
    QVERIFY(QDir().mkdir(data));
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
    QVERIFY(!FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)}));
    QCOMPARE(modeOf(data), mode_t(0755));
}

void TestFolderChoice::portableCreatesNothing()
{
    const QString missing = under(u"nowhere"_s);
    QVERIFY(!FolderChoice::prepare({Mode::Portable, missing, missing}));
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

void TestFolderChoice::untrustedDataFolderRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");
    QTest::newRow("group can write") << u"0770"_s << u"può essere modificata anche da altri utenti"_s;
    QTest::newRow("others can write") << u"0703"_s << u"può essere modificata anche da altri utenti"_s;
    QTest::newRow("everybody can write, sticky") << u"1777"_s << u"può essere modificata anche da altri utenti"_s;
    QTest::newRow("link to the user's own folder") << u"link"_s << u"è un collegamento ad altra cartella"_s;
    QTest::newRow("dangling link") << u"dangling"_s << u"è un collegamento ad altra cartella"_s;
    QTest::newRow("made by another account") << u"other"_s << u"appartiene a un altro utente"_s;
}

// A data folder someone else could change is not used, and nothing in it
// is touched: another account that made it first, or that can write it,
// could have planted links to the user's files in it, or deleted the
// password file.
void TestFolderChoice::untrustedDataFolderRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, cause);
    QString data = under(u"xdg/Ombrivo"_s);
    const QString real = under(u"xdg/vera"_s);
    if (what == u"link" || what == u"dangling") {
        if (what == u"link")
            QVERIFY(QDir().mkdir(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(real, data));
    } else if (what == u"other") {
        if (::geteuid() == 0) {
            QVERIFY(QDir().mkdir(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(under(u"home/.bashrc"_s), data + u"/Lavoro.dia"_s));
            QCOMPARE(::chown(QFile::encodeName(data).constData(), OtherAccount, OtherAccount), 0);
        } else {
            // An ordinary account makes no folder for another; the root
            // folder is one that the administrator made and only it can
            // write.
            data = QDir::rootPath();
        }
    } else {
        QVERIFY(QDir().mkdir(data));
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), mode_t(what.toInt(nullptr, 8))), 0);
    }
    // What the other account left there: a diary that leads to the user's
    // own files.
    if (what != u"dangling" && what != u"other")
        QVERIFY(QFile::link(under(u"home/.bashrc"_s), data + u"/Lavoro.dia"_s));
    const auto listing = [&data] {
        return QDir(data).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = listing();
    const mode_t rights = modeOf(data);

    try {
        FolderChoice::prepare({Mode::Installed, data, under(u"prefix/share/ombrivo"_s)});
        QFAIL("a data folder that others control was taken");
    } catch (const IoError &error) {
        QVERIFY2(error.description().startsWith(u"La cartella dei dati %1 %2"_s.arg(data, cause)),
                 qPrintable(error.description()));
    }
    QCOMPARE(listing(), before);
    QCOMPARE(modeOf(data), rights);
    QVERIFY(!QFileInfo::exists(under(u"home/.bashrc"_s)));
}

void TestFolderChoice::foldersAboveChecked_data()
{
    // Under the test's root; HOME is its "home".
    QTest::addColumn<QString>("data");
    // What is made first, steps apart by ";": "mode F 0777" (a folder,
    // made when missing, given those rights), "owner F" (handed to another
    // account), "link L T" (a link at L to T).
    QTest::addColumn<QString>("setup");
    // The folder refused and why; none when the data folder is taken.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("cause");
    const QString writable = u"può essere modificata anche da altri utenti"_s;
    const QString data = u"xdg/Ombrivo"_s;
    const QList<std::tuple<const char *, QString, QString, QString, QString>> rows = {
        {"parent others can write", data, u"mode xdg 0777"_s, u"xdg"_s, writable},
        {"parent group can write", data, u"mode xdg 0770"_s, u"xdg"_s, writable},
        // As in /tmp, only the owner of an entry can rename it.
        {"parent sticky, everybody can write", data, u"mode xdg 1777"_s, QString(), QString()},
        {"parent of another account", data, u"owner xdg"_s, u"xdg"_s, u"appartiene a un altro utente"_s},
        {"grandparent others can write", u"xdg/a/Ombrivo"_s, u"mode xdg/a 0700;mode xdg 0777"_s, u"xdg"_s, writable},
        {"way through a link in a folder others can write", u"comune/xdg/Ombrivo"_s,
         u"mode comune 0777;link comune/xdg xdg"_s, u"comune"_s, writable},
        {"link to a folder others can write", u"mio/Ombrivo"_s,
         u"mode aperta 0777;mode aperta/dentro 0700;link mio aperta/dentro"_s, u"aperta"_s, writable},
        {"link to the user's own folder", u"mio/Ombrivo"_s, u"link mio xdg"_s, QString(), QString()},
        {"home others can write", u"home/.local/share/Ombrivo"_s, u"mode home 0777"_s, u"home"_s, writable},
        // Home is as far as the way is the user's own business.
        {"above home others can write", u"home/.local/share/Ombrivo"_s, u"mode . 0777"_s, QString(), QString()},
    };
    for (const auto &[name, folder, setup, refused, cause] : rows) {
        QTest::addRow("%s, data folder there", name)
            << folder << setup + u";mode "_s + folder + u" 0700"_s << refused << cause;
        QTest::addRow("%s, data folder missing", name) << folder << setup << refused << cause;
    }
}

// Whoever can rename a folder on the way to the data folder can swap the
// data folder for one of theirs while the program runs: such a way is
// refused, and nothing is made or changed along it.
void TestFolderChoice::foldersAboveChecked()
{
    QFETCH(QString, data);
    QFETCH(QString, setup);
    QFETCH(QString, refused);
    QFETCH(QString, cause);
    const EnvironmentGuard home("HOME");
    qputenv("HOME", QFile::encodeName(under(u"home"_s)));
    for (const QString &step : setup.split(u';')) {
        const QStringList words = step.split(u' ');
        const QString path = under(words[1]);
        if (words[0] == u"mode") {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(words[2].toInt(nullptr, 8))), 0);
        } else if (words[0] == u"owner") {
            if (::geteuid() != 0)
                QSKIP("only root can hand a folder to another account");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), OtherAccount, OtherAccount), 0);
        } else {
            QVERIFY(QFile::link(under(words[2]), path));
        }
    }
    const bool there = QFileInfo::exists(under(data));
    const auto listing = [this] {
        QStringList entries;
        QDirIterator it(m_root->path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next() + u' ' + QString::number(modeOf(it.filePath()), 8);
        entries.sort();
        return entries;
    };
    const QStringList before = listing();

    try {
        QCOMPARE(FolderChoice::prepare({Mode::Installed, under(data), under(u"prefix/share/ombrivo"_s)}), !there);
        QVERIFY2(refused.isEmpty(), "a way that others control was taken");
    } catch (const IoError &error) {
        QVERIFY2(!refused.isEmpty(), qPrintable(error.description()));
        QVERIFY2(error.description().startsWith(u"La cartella %1, che contiene la cartella dei dati %2, %3"_s.arg(
                     under(refused), under(data), cause)),
                 qPrintable(error.description()));
    }
    if (!refused.isEmpty() || there) {
        QCOMPARE(listing(), before);
    } else {
        // Made now, and so is each missing folder on the way: the user's alone.
        QCOMPARE(modeOf(under(data)), mode_t(0700));
        if (data.startsWith(u"home/")) {
            QCOMPARE(modeOf(under(u"home/.local"_s)), mode_t(0700));
            QCOMPARE(modeOf(under(u"home/.local/share"_s)), mode_t(0700));
        }
    }
}

void TestFolderChoice::dataHome_data()
{
    // "-" leaves the variable unset; "@" stands for the test's root.
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("xdg");
    // Under the test's root; or, ending in a full stop, the end of the error.
    QTest::addColumn<QString>("data");
    const QString inHome = u"home/.local/share/Ombrivo"_s;
    QTest::newRow("relative XDG_DATA_HOME is ignored") << u"@home"_s << u"xdg"_s << inHome;
    QTest::newRow("empty XDG_DATA_HOME") << u"@home"_s << QString() << inHome;
    QTest::newRow("HOME unset, absolute XDG_DATA_HOME") << u"-"_s << u"@xdg"_s << u"xdg/Ombrivo"_s;
    QTest::newRow("HOME unset") << u"-"_s << u"-"_s << u"HOME non è impostata."_s;
    QTest::newRow("HOME empty") << QString() << u"-"_s << u"HOME è vuota."_s;
    QTest::newRow("HOME the root folder") << u"/"_s << u"-"_s << u"cartella radice del sistema (/)."_s;
    QTest::newRow("HOME the root folder spelt long, relative XDG_DATA_HOME")
        << u"//."_s << u"xdg"_s << u"cartella radice del sistema (/)."_s;
    QTest::newRow("HOME relative") << u"casa"_s << u"-"_s << u"percorso assoluto (casa)."_s;
}

// The user's data home, as the XDG base directories say: a relative
// XDG_DATA_HOME does not count; without it, a HOME that cannot be the
// user's own folder is named as the cause, rather than the program making
// its folder in the root of the system or in the current folder.
void TestFolderChoice::dataHome()
{
    QFETCH(QString, home);
    QFETCH(QString, xdg);
    QFETCH(QString, data);
    const EnvironmentGuard homeGuard("HOME"), xdgGuard("XDG_DATA_HOME");
    const auto set = [this](const char *name, const QString &value) {
        if (value == u"-")
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value.startsWith(u'@') ? under(value.mid(1)) : value));
    };
    set("HOME", home);
    set("XDG_DATA_HOME", xdg);
    // The current folder holds what a relative XDG_DATA_HOME would name.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root->path()));
    std::optional<FolderChoice::Folders> folders;
    QString error;
    try {
        folders = FolderChoice::choose(under(u"prefix/bin"_s), Marker, DataFiles);
    } catch (const IoError &e) {
        error = e.description();
    }
    QVERIFY(QDir::setCurrent(current));
    if (data.endsWith(u'.')) {
        QVERIFY2(!folders, qPrintable(folders ? folders->data : QString()));
        QVERIFY2(
            error.startsWith(u"Impossibile trovare la cartella dei dati dell'utente: la variabile d'ambiente "_s) &&
                error.endsWith(data),
            qPrintable(error));
    } else {
        QVERIFY2(folders, qPrintable(error));
        QCOMPARE(folders->mode, Mode::Installed);
        QCOMPARE(QDir::cleanPath(folders->data), under(data));
    }
}

QTEST_GUILESS_MAIN(TestFolderChoice)
#include "tst_folderchoice.moc"
