// The backup made as the program ends: only when one is due, and a failure
// said once, with its cause, leaving no set behind.

#include "app/EndBackup.h"
#include "storage/Backup.h"
#include "storage/Catalogue.h"
#include "support/GuiTest.h"
#include "support/StandIns.h"

#include "platform/FileOps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace fixtures;

class TestEndBackup : public QObject
{
    Q_OBJECT

private slots:
    void madeOnlyWhenDue_data();
    void madeOnlyWhenDue();
    void progressOnlyWhenSlow_data();
    void progressOnlyWhenSlow();
};

void TestEndBackup::madeOnlyWhenDue_data()
{
    QTest::addColumn<int>("hoursSinceLastSet"); // -1: no set yet
    QTest::addColumn<bool>("changedSince");
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<int>("setsAfter");
    QTest::addColumn<QString>("message");

    QTest::newRow("first copy") << -1 << true << false << 1 << QString();
    QTest::newRow("changed, last set two days old") << 48 << true << false << 2 << QString();
    QTest::newRow("changed, last set an hour old") << 1 << true << false << 1 << QString();
    QTest::newRow("changed, last set the evening before") << 13 << true << false << 2 << QString();
    QTest::newRow("unchanged, last set two days old") << 48 << false << false << 1 << QString();
    QTest::newRow("folder unplugged") << -1 << true << true << 0 << u"non si trova"_s;
}

void TestEndBackup::madeOnlyWhenDue()
{
    QFETCH(int, hoursSinceLastSet);
    QFETCH(bool, changedSince);
    QFETCH(bool, unplugged);
    QFETCH(int, setsAfter);
    QFETCH(QString, message);

    const GuiSeams seams;
    const QString diary = seams.folder.file(u"Viaggi.dia"_s);
    Catalogue::createEmptyArchive(diary);
    fixtures::writeFile(diary, fixtures::numberedPage(1));
    {
        // A diary saved long ago, so that its time tells a later change.
        QFile file(diary);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-10), QFileDevice::FileModificationTime));
    }
    // Noon, so that an hour earlier is the same day and thirteen hours the
    // day before.
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    if (hoursSinceLastSet >= 0)
        QVERIFY(Backup::makeSet(seams.folder.path(), now.addSecs(-3600 * hoursSinceLastSet), true).made);
    if (changedSince)
        fixtures::writeFile(diary, fixtures::numberedPage(1) + fixtures::numberedPage(2));
    if (unplugged) {
        const QString chosen = seams.folder.file(u"disco"_s);
        QVERIFY(QDir().mkdir(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Backup::choose(seams.folder.path(), chosen);
        QVERIFY(QDir().rmdir(chosen));
    }

    QElapsedTimer timer;
    timer.start();
    const bool made = BackupAtEnd(seams.folder.path(), now);
    const qint64 took = timer.elapsed();

    const QList<Backup::Set> sets = Backup::listSets(Backup::folderOf(seams.folder.path()));
    QCOMPARE(sets.size(), setsAfter);
    const int setsBefore = hoursSinceLastSet >= 0 ? 1 : 0;
    QCOMPARE(made, setsAfter > setsBefore);
    if (made)
        QCOMPARE(sets[0].diaries.value(0).pages, 2);
    else if (message.isEmpty())
        qDebug("nothing due: %lld ms", took);
    const QList<Message> shown = messages();
    if (message.isEmpty()) {
        QCOMPARE(shown, QList<Message>());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first, MessageDlg::Kind::Error);
        QVERIFY2(shown[0].second.contains(message), qPrintable(shown[0].second));
    }
    // No set folder is left half made.
    if (QDir(Backup::folderOf(seams.folder.path())).exists())
        QCOMPARE(QDir(Backup::folderOf(seams.folder.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 sets.size());
}

// The progress window shows once the set has taken half a second, never
// for a quick one.
void TestEndBackup::progressOnlyWhenSlow_data()
{
    QTest::addColumn<int>("readMicroseconds"); // per read of the diary
    QTest::newRow("quick") << 0;
    QTest::newRow("slow") << 400000;
}

void TestEndBackup::progressOnlyWhenSlow()
{
    QFETCH(int, readMicroseconds);

    // Reads that take their time, as from a slow disk.
    struct SlowReads : FileOps::Forwarding
    {
        int pause = 0;
        qint64 readAt(FileOps::Handle file, qint64 offset, char *data, qint64 size) override
        {
            QThread::usleep(pause);
            return Forwarding::readAt(file, offset, data, size);
        }
    } slow;
    slow.pause = readMicroseconds;

    const GuiSeams seams;
    fixtures::writeFile(seams.folder.file(u"Viaggi.dia"_s), fixtures::numberedPage(1));
    // Any progress window shown while the set is made.
    struct ShowWatch : QObject
    {
        bool shown = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            shown = shown || (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched));
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    {
        const standins::FileOpsStandIn slowly(slow);
        QVERIFY(BackupAtEnd(seams.folder.path(), QDateTime::currentDateTime()));
    }
    qApp->removeEventFilter(&watch);
    QCOMPARE(watch.shown, readMicroseconds > 0);
    QCOMPARE(messages(), QList<Message>());
}

QTEST_MAIN(TestEndBackup)
#include "tst_endbackup.moc"
