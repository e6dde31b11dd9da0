#include "storage/Catalogue.h"
#include "storage/Page.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// Two real copies of the program on one diary, as a user who opens it twice
// would have them: every save reported done is on the disk, every page
// reported added is there once, and no save is reported failed while it was
// in fact made.
class TestTwoCopies : public QObject
{
    Q_OBJECT

private slots:
    void savesSurviveAReadingCopy_data();
    void savesSurviveAReadingCopy();
    void twoCopiesAddingKeepEveryPage();

private:
    static void start(QProcess &copy, const QStringList &arguments)
    {
        copy.start(QStringLiteral(OMBRIVO_COPY_WORKER), arguments);
        QVERIFY2(copy.waitForStarted(10000), qPrintable(copy.errorString()));
    }
    // The lines a copy printed, its last one "fatto <done> <refused>".
    static QStringList finish(QProcess &copy)
    {
        if (!copy.waitForFinished(120000))
            return {u"non terminato"_s};
        return QString::fromUtf8(copy.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};

void TestTwoCopies::savesSurviveAReadingCopy_data()
{
    QTest::addColumn<QString>("reader"); // what the other copies do
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("saves");
    QTest::newRow("a browsing copy") << u"browse"_s << 1 << 2 << 150;
    // Their scans overlap: a save finds no instant without a reader, and gets
    // in only by taking its turn.
    QTest::newRow("two copies that scan without a pause") << u"scan"_s << 2 << 2000 << 100;
}

void TestTwoCopies::savesSurviveAReadingCopy()
{
    QFETCH(QString, reader);
    QFETCH(int, readers);
    QFETCH(int, pages);
    QFETCH(int, saves);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"diario.dia"_s);
    Catalogue::createEmptyArchive(path);
    Page first;
    first.Autore = u"Autore"_s;
    first.Note = u"nota 0"_s;
    const TScheda record = first.ToRecord();
    {
        QFile diary(path);
        QVERIFY(diary.open(QIODevice::WriteOnly));
        for (int n = 0; n < pages; ++n)
            QCOMPARE(diary.write(record.bytes.data(), RecordSize), RecordSize);
    }

    const QString stop = dir.filePath(u"basta"_s);
    std::vector<std::unique_ptr<QProcess>> others;
    for (int n = 0; n < readers; ++n) {
        others.push_back(std::make_unique<QProcess>());
        start(*others.back(), {reader, path, stop});
    }
    QProcess saver;
    start(saver, {u"save"_s, path, QString::number(saves)});
    const QStringList saved = finish(saver);
    QFile(stop).open(QIODevice::WriteOnly);
    QList<QStringList> read;
    for (const auto &other : others)
        read.append(finish(*other));
    QVERIFY2(saved == QStringList{u"fatto %1 0"_s.arg(saves)}, qPrintable(saved.join(u'\n')));
    for (const QStringList &lines : std::as_const(read)) {
        QVERIFY2(lines.constLast().startsWith(u"fatto "_s), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.constLast().split(u' ').at(1).toInt() > 0);
    }
    QCOMPARE(Page::FromRecord(ReadPage(path, 1)).Note, u"nota %1"_s.arg(saves));
}

void TestTwoCopies::twoCopiesAddingKeepEveryPage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"diario.dia"_s);
    Catalogue::createEmptyArchive(path);
    constexpr int Each = 300;
    QProcess a;
    QProcess b;
    start(a, {u"add"_s, path, u"A"_s, QString::number(Each)});
    start(b, {u"add"_s, path, u"B"_s, QString::number(Each)});
    QCOMPARE(finish(a), QStringList{u"fatto %1 0"_s.arg(Each)});
    QCOMPARE(finish(b), QStringList{u"fatto %1 0"_s.arg(Each)});

    QStringList authors;
    ScanArchive(path, [&authors](int, RecordView record) {
        authors.append(record.fieldText(Field::Autore));
        return true;
    });
    QCOMPARE(authors.size(), 2 * Each);
    QStringList expected;
    for (int n = 1; n <= Each; ++n)
        expected << u"A %1"_s.arg(n) << u"B %1"_s.arg(n);
    authors.sort();
    expected.sort();
    QCOMPARE(authors, expected);
}

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
