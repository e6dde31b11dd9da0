#include "storage/Catalogue.h"
#include "storage/Page.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Two real copies of the program on one diary, as a user who opens it twice
// would have them: every save reported done is on the disk, every page
// reported added is there once, and no save is reported failed while it was
// in fact made.
class TestTwoCopies : public QObject
{
    Q_OBJECT

private slots:
    void savesSurviveABrowsingCopy();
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

void TestTwoCopies::savesSurviveABrowsingCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"diario.dia"_s);
    Catalogue::createEmptyArchive(path);
    Page first;
    first.Autore = u"Autore"_s;
    first.Note = u"nota 0"_s;
    SavePage(path, first.ToRecord(), 0);
    SavePage(path, first.ToRecord(), 0);

    const QString stop = dir.filePath(u"basta"_s);
    QProcess browser;
    QProcess saver;
    start(browser, {u"browse"_s, path, stop});
    start(saver, {u"save"_s, path, u"150"_s});
    const QStringList saved = finish(saver);
    QFile(stop).open(QIODevice::WriteOnly);
    const QStringList browsed = finish(browser);
    QCOMPARE(saved, QStringList{u"fatto 150 0"_s});
    QVERIFY2(browsed.constLast().startsWith(u"fatto "_s), qPrintable(browsed.join(u'\n')));
    QVERIFY(browsed.constLast().split(u' ').at(1).toInt() > 0);
    QCOMPARE(Page::FromRecord(ReadPage(path, 1)).Note, u"nota 150"_s);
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
