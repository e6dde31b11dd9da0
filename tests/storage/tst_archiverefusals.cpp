#include "support/Fixtures.h"

#include "platform/FileOps.h"
#include "storage/Catalogue.h"
#include "storage/DiaryFiles.h"
#include "storage/Page.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

// A diary that the program does not open, or does not change, and what it
// says then: one deleted while another copy of the program works in it, a
// link where the installed program follows none, a journal it cannot read.
class TestArchiveRefusals : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void deletedWhileAnotherCopyWorks_data();
    void deletedWhileAnotherCopyWorks();
    void refusedOpenings_data();
    void refusedOpenings();
    void unreadableJournalNamedAtSave();
};

namespace {

const QString Gone = u"Il diario \"Viaggi\" non esiste più: è stato eliminato o spostato."_s;
const QString LinkRefused = u"Il diario \"Viaggi\" è un collegamento simbolico: per sicurezza il programma installato "
                            u"non apre diari attraverso collegamenti.\r\n\r\nSpostare il file del diario nella "
                            u"cartella dei dati del programma al posto del collegamento."_s;

TScheda pageOf(const QString &autore)
{
    Page page;
    page.Autore = autore;
    page.Titolo = u"Titolo"_s;
    page.Data = u"01/02/2026"_s;
    return page.ToRecord();
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// The other copy of the program, this test's own program started again:
// browses, adds a page and saves over page 1, over and over until the stop
// file exists. It prints each refusal the first time it meets it, as
// "<command>: <what it says>", then "fatto".
int RunOtherCopy(const QString &path, const QString &stop)
{
    const std::pair<QString, std::function<void()>> commands[] = {
        {u"sfoglia"_s, [&] { BrowseArchive(path, BrowseCommand::Last, QString()); }},
        {u"aggiungi"_s, [&] { SavePage(path, pageOf(u"aggiunta"_s), 0); }},
        {u"riscrivi"_s, [&] { SavePage(path, pageOf(u"riscritta"_s), 1); }},
    };
    QSet<QString> seen;
    while (!QFileInfo::exists(stop)) {
        // A pause between rounds, as a user's clicks have: a copy that never
        // lets go of the diary would keep the deletion waiting for good.
        QThread::msleep(2);
        for (const auto &[name, run] : commands) {
            QString refusal;
            try {
                run();
                continue;
            } catch (const ArchiveBlocked &blocked) {
                refusal = blocked.description();
            } catch (const std::exception &error) {
                refusal = u"errore "_s + QString::fromUtf8(error.what());
            }
            const QString line = name + u": "_s + refusal.replace(u"\r\n"_s, u"\\r\\n"_s);
            if (!seen.contains(line)) {
                seen.insert(line);
                say(line);
            }
        }
    }
    say(u"fatto"_s);
    return 0;
}

} // namespace

void TestArchiveRefusals::cleanup()
{
    FileOps::setArchiveLinks(FileOps::Links::Follow);
}

void TestArchiveRefusals::deletedWhileAnotherCopyWorks_data()
{
    QTest::addColumn<bool>("byTheProgram");
    QTest::newRow("deleted from the list of diaries") << true;
    QTest::newRow("removed by hand") << false;
}

// Every command of the other copy says that the diary is gone, and none of
// them brings a file back, neither the diary nor its journal.
void TestArchiveRefusals::deletedWhileAnotherCopyWorks()
{
    QFETCH(bool, byTheProgram);
    QTemporaryDir dir;
    QTemporaryDir stopDir;
    const QString path = dir.filePath(u"Viaggi.dia"_s);
    const QString stop = stopDir.filePath(u"basta"_s);
    Catalogue::createEmptyArchive(path);
    SavePage(path, pageOf(u"prima"_s), 0);

    QProcess copy;
    copy.start(QCoreApplication::applicationFilePath(), {u"altra-copia"_s, path, stop});
    QVERIFY2(copy.waitForStarted(10000), qPrintable(copy.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= 3 * RecordSize, 20000); // at work
    if (byTheProgram)
        QVERIFY(Catalogue::deleteArchive(path));
    else
        QVERIFY(QFile::remove(path));

    QMap<QString, QString> said;
    const QDeadlineTimer deadline(20000);
    while (said.size() < 3 && !deadline.hasExpired() && copy.waitForReadyRead(int(deadline.remainingTime()))) {
        while (copy.canReadLine()) {
            const QString line = QString::fromUtf8(copy.readLine()).chopped(1);
            const qsizetype colon = line.indexOf(u": "_s);
            said.insert(line.left(colon), line.mid(colon + 2));
        }
    }
    QFile(stop).open(QIODevice::WriteOnly);
    QVERIFY(copy.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(copy.readAllStandardOutput()), u"fatto\n"_s);
    const QMap<QString, QString> expected{{u"sfoglia"_s, Gone}, {u"aggiungi"_s, Gone}, {u"riscrivi"_s, Gone}};
    QCOMPARE(said, expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
}

void TestArchiveRefusals::refusedOpenings_data()
{
    QTest::addColumn<QString>("target"); // what the diary's name is a link to; empty: the diary is no link
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("refusal"); // empty: the diary opens

    QTest::newRow("missing, portable") << QString() << false << false << Gone;
    QTest::newRow("missing, installed") << QString() << false << true << Gone;
    QTest::newRow("link, portable") << u"Altrove.dia"_s << true << false << QString();
    QTest::newRow("link, installed") << u"Altrove.dia"_s << true << true << LinkRefused;
    QTest::newRow("link to nothing, portable") << u"Altrove.dia"_s << false << false << Gone;
    QTest::newRow("link to nothing, installed") << u"Altrove.dia"_s << false << true << LinkRefused;
}

// The browse, the search and the save all say why, and nothing is made: no
// diary, no file where a link leads.
void TestArchiveRefusals::refusedOpenings()
{
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    QFETCH(bool, installed);
    QFETCH(QString, refusal);
    ProgramFolderFixture folder;
    QTemporaryDir elsewhere;
    const QString path = folder.file(u"Viaggi.dia"_s);
    const QString targetPath = elsewhere.filePath(target);
    const QByteArray onePage = numberedPage(1);
    if (!target.isEmpty()) {
        if (targetExists)
            writeFile(targetPath, onePage);
        QVERIFY(QFile::link(targetPath, path));
    }
    FileOps::setArchiveLinks(installed ? FileOps::Links::Refuse : FileOps::Links::Follow);
    QCOMPARE(ArchiveRefusal(path), refusal);

    const std::function<void()> commands[] = {
        [&] { BrowseArchive(path, BrowseCommand::First, QString()); },
        [&] { ScanArchive(path, [](int, RecordView) { return true; }); },
        [&] { SavePage(path, pageOf(u"nuova"_s), 0); },
    };
    for (const auto &command : commands) {
        QString said;
        try {
            command();
        } catch (const ArchiveBlocked &blocked) {
            said = blocked.description();
        }
        QCOMPARE(said, refusal);
    }
    QCOMPARE(QFileInfo::exists(path), targetExists);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), targetExists ? QStringList{target} : QStringList());
    if (targetExists)
        QCOMPARE(QFileInfo(targetPath).size(), refusal.isEmpty() ? 2 * RecordSize : RecordSize);
}

// A journal of the diary's own that the user may not read could hold the
// only copy of a page: saves stop, and say which file and why; browsing goes
// on.
void TestArchiveRefusals::unreadableJournalNamedAtSave()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not stop root; run as an ordinary user to check this case");
    ProgramFolderFixture folder;
    const QString path = folder.file(u"Viaggi.dia"_s);
    const QString journal = DiaryFiles::journalPathOf(path);
    writeFile(path, numberedPage(1));
    writeFile(journal, "giornale");
    QVERIFY(QFile::setPermissions(journal, QFileDevice::Permissions()));

    QCOMPARE(BrowseArchive(path, BrowseCommand::First, QString()).step.page, 1);
    for (const int number : {1, 0}) {
        QString said;
        try {
            SavePage(path, pageOf(u"nuova"_s), number);
        } catch (const ArchiveBlocked &blocked) {
            said = blocked.description();
        }
        QCOMPARE(said, u"Il file %1, il giornale dei salvataggi del diario \"Viaggi\", non si può leggere (%2): "
                       u"finché resta illeggibile il diario si può consultare ma non modificare, perché il giornale "
                       u"può custodire una scheda da ripristinare.\r\n\r\nRestituire all'utente il permesso di "
                       u"lettura del file, quindi riprovare."_s.arg(QDir::toNativeSeparators(journal),
                                                                    qt_error_string(EACCES)));
    }
    QCOMPARE(readFile(path), numberedPage(1));
    QVERIFY(QFile::setPermissions(journal, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readFile(journal), "giornale");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "altra-copia") == 0)
        return RunOtherCopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestArchiveRefusals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archiverefusals.moc"
