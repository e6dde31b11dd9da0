#include "SaveLoop.h"
#include "storage/Catalogue.h"
#include "storage/DiaryFiles.h"
#include "storage/Journal.h"
#include "storage/Page.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

// A process saving pages in a loop is killed at random instants; whatever
// the instant, every page read afterwards is one of its two versions. A
// killed process is not a power cut (what it wrote stays in the system's
// cache), but recovery runs on real files left by a real save.
class TestSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void killedMidSaveLeavesWholePages();
};

void TestSaveKill::killedMidSaveLeavesWholePages()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diario.dia"));
    Catalogue::createEmptyArchive(path);
    for (int number = 1; number <= saveloop::Pages; ++number)
        SavePage(path, saveloop::version(number, 0), 0);

    QRandomGenerator random(20261216);
    int journalsLeft = 0;
    constexpr int Kills = 200;
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess child;
        child.start(QStringLiteral(OMBRIVO_SAVE_LOOP), {path});
        QVERIFY2(child.waitForReadyRead(10000), qPrintable(child.errorString()));
        QThread::usleep(random.bounded(3000));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        if (QFileInfo::exists(DiaryFiles::journalPathOf(path)))
            ++journalsLeft;

        int seen = 0;
        ScanArchive(path, [&](int number, RecordView record) {
            ++seen;
            const QByteArrayView bytes(record.bytes(), RecordSize);
            const bool whole = bytes == QByteArrayView(saveloop::version(number, 0).bytes.data(), RecordSize) ||
                               bytes == QByteArrayView(saveloop::version(number, 1).bytes.data(), RecordSize);
            if (!whole)
                qWarning("kill %d: page %d is neither of its versions", kill, number);
            return whole;
        });
        QCOMPARE(seen, saveloop::Pages);
        QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
    }
    qInfo("%d kills, %d of them left a journal to recover", Kills, journalsLeft);
    QVERIFY(journalsLeft > 0);
}

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"
