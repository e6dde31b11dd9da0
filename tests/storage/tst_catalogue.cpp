/*
 * Checks the rules by which diaries become files: how a name turns into a path and back, which
 * names are refused and why, how an archive is created or deleted, and in what order a folder's
 * archives are listed. The name checks are plain string work against made-up folders such as
 * "/p/", while the creation, deletion and listing checks write real files in a folder of their
 * own. Tests with many cases take them from a table of rows. The power-cut checks share the log
 * and the failing path kept by synclog, so each of them sets that state before it calls
 * createEmptyArchive.
 */
#include "support/Fixtures.h"

#include "platform/IoError.h"
#include "storage/Catalogue.h"
#include "storage/DiaryFiles.h"
#include "support/SyncLog.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace fixtures;
using namespace Catalogue;
using namespace Qt::StringLiterals;

// Qt Test pairs the slots by name: one ending in _data fills a table, and the slot without the
// suffix then runs once for each row. A column is fetched by its name and type, so both must match
// in the two slots.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void archivePath();
    void diaryName_data();
    void diaryName();
    void acceptedNames_data();
    void acceptedNames();
    void refusedNames_data();
    void refusedNames();
    void pathLengthLimit();
    void fileNameLengthLimit_data();
    void fileNameLengthLimit();
    void createsEmptyFile();
    void neverClobbers();
    void createdArchiveReachesTheDisk();
    void creationFailsWhenFolderSyncFails();
    void creationFailureCarriesReason();
    void companionsGoWithTheDiary_data();
    void companionsGoWithTheDiary();
    void order_data();
    void order();
    void listsOnlyArchivesDirectlyInFolder();
    void listsCaseVariantsInOneOrder();
    void listsLinksToFiles();
    void listOfMissingFolderIsEmpty();
};

void TestCatalogue::archivePath()
{
    // The folder comes with its closing slash and the parts are simply joined: "/p/", "Viaggi" and
    // ".dia". The second case shows that blanks in the name are kept, so a caller that wants them
    // trimmed must do it first.
    QCOMPARE(archivePathOf(QStringLiteral("/p/"), QStringLiteral("Viaggi")), QStringLiteral("/p/Viaggi.dia"));
    QCOMPARE(archivePathOf(QStringLiteral("/p/"), QStringLiteral(" a b ")), QStringLiteral("/p/ a b .dia"));
}

void TestCatalogue::diaryName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::newRow("lower") << QStringLiteral("Viaggi.dia") << QStringLiteral("Viaggi");
    // The extension is recognised in any letter case, while the name keeps its own capitals.
    QTest::newRow("upper extension") << QStringLiteral("GAMMA.DIA") << QStringLiteral("GAMMA");
    QTest::newRow("blanks kept") << QStringLiteral("  Spazi .dia") << QStringLiteral("  Spazi ");
    // Four characters less the four of the extension leave an empty name, not a failure.
    QTest::newRow("extension only") << QStringLiteral(".dia") << QString();
}

void TestCatalogue::diaryName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QCOMPARE(diaryNameOf(fileName), name);
}

void TestCatalogue::acceptedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Viaggi");
    QTest::newRow("blanks inside") << QStringLiteral("Diario di bordo");
    QTest::newRow("accented") << QStringLiteral("Caffè e città");
    // The creation window drops these letters when they are typed, but the rule for files admits
    // them, so a pasted name that holds them passes.
    QTest::newRow("typed-filter chars allowed by files") << QStringLiteral("Ça ñ °");
    // Only "." and ".." are refused among names made of dots. Three dots are an ordinary name, and
    // the file becomes "....dia".
    QTest::newRow("dots") << QStringLiteral("...");
    QTest::newRow("leading dot") << QStringLiteral(".segreto");
    QTest::newRow("punctuation") << QStringLiteral("a;b,c'd(e)[f]{g}!&%$#@+=~");
    // Names that only begin or end like a Windows device are plain names.
    QTest::newRow("console") << QStringLiteral("console");
    QTest::newRow("prefix") << QStringLiteral("acon");
    // What counts is the text before the first dot, here the whole of "nul-e-void", and that is no
    // device.
    QTest::newRow("device then more") << QStringLiteral("nul-e-void");
    QTest::newRow("com without digit") << QStringLiteral("com");
    // A port name has exactly one digit, so a second one makes it a plain name.
    QTest::newRow("com10") << QStringLiteral("COM10");
    // Here the part before the first dot is "diario"; a device name after the dot does no harm.
    QTest::newRow("device as extension") << QStringLiteral("diario.con");
    QTest::newRow("device after a blank") << QStringLiteral("a con");
    // Other superscripts are no digits to Windows.
    QTest::newRow("com superscript four") << QStringLiteral("COM\u2074");
    QTest::newRow("lpt superscript zero") << QStringLiteral("lpt\u2070");
    QTest::newRow("com superscript two and more") << QStringLiteral("com\u00B2\u00B2");
}

void TestCatalogue::acceptedNames()
{
    QFETCH(QString, name);
    // An empty refusal means the name is accepted. Comparing QStrings treats null and empty alike,
    // so either one passes.
    QCOMPARE(nameRefusal(QStringLiteral("/p/"), name), QString());
}

void TestCatalogue::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mentions");
    for (const char16_t c : u"\"*/:<>?\\|") {
        // The loop runs over the whole literal array, closing zero included. Without this stop
        // there would be a tenth row for a null character after the nine real ones.
        if (c == 0)
            break;
        const QString ch(QChar{c});
        // For "*" the row tries the name "a*b" and expects the words "il carattere *", so the
        // refusal must name the very character at fault.
        QTest::addRow("char %s", qPrintable(ch))
            << (QStringLiteral("a") + ch + QStringLiteral("b")) << QStringLiteral("il carattere ") + ch;
    }
    // The slash is what gets this name refused, not the two dots, since ".." is refused only when
    // it is the whole name.
    QTest::newRow("parent") << QStringLiteral("../fuori") << QStringLiteral("il carattere /");
    QTest::newRow("absolute") << QStringLiteral("/tmp/fuori") << QStringLiteral("il carattere /");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("un carattere di controllo");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("un carattere di controllo");
    // Delete (7F) and the C1 controls (80 to 9F) lie above the printable ASCII characters, so a
    // check for codes below 32 alone would let these two rows through.
    QTest::newRow("delete") << QStringLiteral("a\u007Fb") << QStringLiteral("un carattere di controllo");
    QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << QStringLiteral("un carattere di controllo");
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("non può essere \".\"");
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("non può essere \"..\"");
    // Windows opens a device for these names, whatever follows the first dot.
    const QString device = QStringLiteral("è riservato da Windows a un dispositivo");
    // The names mix letter cases because case does not count. In "con .txt" the part before the
    // first dot is "con " with a blank, and it is refused all the same, as is "aux.." with nothing
    // but dots after the device.
    for (const char *name : {"CON", "con", "Prn", "aux", "nUl", "COM1", "com5", "Com9", "LPT1", "lpt9", "con.txt",
                             "NUL.tar.gz", "con .txt", "aux..", "lpt3.", "com\u00B9"})
        QTest::addRow("device %s", name) << QString::fromUtf8(name) << device;
    // Windows reads the superscripts one, two and three as digits too.
    for (const QString &port : {QStringLiteral("COM"), QStringLiteral("lpt")}) {
        for (const QChar superscript : {QChar(0x00B9), QChar(0x00B2), QChar(0x00B3)}) {
            for (const QString &after : {QString(), QStringLiteral(".txt")}) {
                const QString name = port + superscript + after;
                QTest::addRow("device %s", qPrintable(name)) << name << device;
            }
        }
    }
}

void TestCatalogue::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    // Only the telling words are looked for, so the sentence around them may change. The whole
    // refusal is printed when they are not found.
    const QString refusal = nameRefusal(QStringLiteral("/p/"), name);
    QVERIFY2(refusal.contains(mentions), qPrintable(refusal));
}

// 259 characters of path are allowed, 260 are not.
void TestCatalogue::pathLengthLimit()
{
    // The folder takes 32 characters: two slashes and thirty letters. With 4 more for ".dia", a
    // limit of 259 leaves room for a name of 223.
    const QString folder = u'/' + QString(30, u'c') + u'/';
    const int room = MaxArchivePathLength - int(folder.size()) - 4;
    QCOMPARE(nameRefusal(folder, QString(room, u'x')), QString());
    QCOMPARE(archivePathOf(folder, QString(room, u'x')).size(), MaxArchivePathLength);
    // One letter more makes 224, which still fits the limit on file names tested below. It is
    // therefore the length of the path that refuses this name.
    const QString refusal = nameRefusal(folder, QString(room + 1, u'x'));
    QVERIFY2(refusal.contains(QStringLiteral("troppo lungo")), qPrintable(refusal));
}

// Every file named after the diary fits a file name (255 bytes): the
// longest is a journal set aside, "<name>.dia-journal-yyyyMMdd-hhmmss-nn".
void TestCatalogue::fileNameLengthLimit_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("room");
    // The room is what 255 bytes leave after the longest ending: 4 for ".dia", 8 for "-journal",
    // 16 for the date and time with their hyphens and 3 for "-nn", 31 in all. That gives 224
    // letters of one byte or 112 of two.
    QTest::newRow("one byte a letter") << u"x"_s << 224;
    QTest::newRow("two bytes a letter") << u"\u00E8"_s << 112;
}

void TestCatalogue::fileNameLengthLimit()
{
    QFETCH(QString, letter);
    QFETCH(int, room);
    // The folder is kept short so that the path limit stays out of the way: 3 + 224 + 4 is 231
    // characters, well under 259.
    const QString folder = u"/c/"_s;
    QCOMPARE(nameRefusal(folder, letter.repeated(room)), QString());
    // The longest name is built by the same functions the program uses, with the counter "-99"
    // added here. If one of their endings grows, this size is no longer 255 and the limit on names
    // must be lowered to match. The size is taken after encodeName because the file system counts
    // bytes, not characters.
    QCOMPARE(QFile::encodeName(DiaryFiles::asidePathOf(DiaryFiles::journalPathOf(letter.repeated(room) + u".dia"_s)) +
                               u"-99"_s)
                 .size(),
             255);
    // One more letter goes over by one byte or by two. The sentence is compared whole because the
    // path limit has a refusal of its own that also says "troppo lungo".
    const QString refusal = nameRefusal(folder, letter.repeated(room + 1));
    QCOMPARE(refusal, u"Il nome del diario è troppo lungo per i file che il programma gli affianca: sceglierne uno più "
                      u"corto."_s);
}

void TestCatalogue::createsEmptyFile()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("Nuovo.dia"));
    createEmptyArchive(path);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), 0);
}

// A file that appeared after the caller looked is never truncated.
void TestCatalogue::neverClobbers()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("Pieno.dia"));
    // The file needs some content, or a truncation would go unseen.
    writeFile(path, numberedPage(1));
    QVERIFY_THROWS_EXCEPTION(IoError, createEmptyArchive(path));
    QCOMPARE(readFile(path), numberedPage(1));
}

// A new diary is reported only once it survives a power cut: the file and
// then its folder reach the disk.
void TestCatalogue::createdArchiveReachesTheDisk()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("Nuovo.dia"));
    // The log is shared by all the tests here, so entries left by an earlier creation must go
    // before this one is watched.
    synclog::events().clear();
    createEmptyArchive(path);
    const QStringList events = synclog::events();
    // The log is searched by canonical path, with links resolved, so the entry is found even if
    // the temporary folder is reached through a link. The file must exist by now, because
    // canonicalFilePath gives an empty string for one that does not.
    const qsizetype file = events.indexOf(QStringLiteral("sync ") + QFileInfo(path).canonicalFilePath());
    QVERIFY2(file >= 0, qPrintable(events.join(u" | ")));
    // The search starts from the file's entry, so a sync of the folder made before it does not
    // count. The name is safe on disk only if the folder is synced after the file. A folder that
    // is not found gives -1, which fails the comparison too.
    QVERIFY2(events.indexOf(QStringLiteral("sync ") + QFileInfo(folder.path()).canonicalFilePath(), file) > file,
             qPrintable(events.join(u" | ")));
}

// A diary that may not survive is not reported as made: the failure carries
// the reason and no file is left, so trying again finds the name free.
void TestCatalogue::creationFailsWhenFolderSyncFails()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("Nuovo.dia"));
    // From here until it is cleared, a sync of this folder fails. The file itself can still be
    // written and synced, so the failure comes at the last step.
    synclog::failingPath() = QFileInfo(folder.path()).canonicalFilePath();
    QString description;
    try {
        // If nothing is thrown the description stays empty, and the check on its opening words
        // below reports it.
        createEmptyArchive(path);
    } catch (const IoError &error) {
        description = error.description();
    }
    // Cleared before the checks, because a failed QVERIFY leaves the function at once and the
    // setting would reach the tests that follow.
    synclog::failingPath().clear();
    QVERIFY2(description.startsWith(QStringLiteral("Impossibile creare il file di archivio")), qPrintable(description));
    QVERIFY2(description.contains(qt_error_string(EIO)), qPrintable(description));
    QVERIFY(!QFileInfo::exists(path));
    // The second attempt passes only because the first left no file behind: an existing one would
    // be refused, as neverClobbers shows.
    createEmptyArchive(path);
    QVERIFY(QFileInfo(path).isFile());
}

void TestCatalogue::creationFailureCarriesReason()
{
    ProgramFolderFixture folder;
    // The folder "manca" does not exist, and creating an archive must not make it.
    const QString path = folder.file(QStringLiteral("manca/Nuovo.dia"));
    try {
        createEmptyArchive(path);
        QFAIL("no failure reported");
    } catch (const IoError &error) {
        QVERIFY2(error.description().startsWith(QStringLiteral("Impossibile creare il file di archivio")),
                 qPrintable(error.description()));
        QVERIFY(error.description().contains(path));
    }
    QVERIFY(!QFileInfo::exists(path));
}

// What a deleted diary leaves beside it (its journal, a copy a crashed
// conversion wrote, perhaps in the clear, its key file) goes with it, and a
// new diary of the same name finds none of it.
void TestCatalogue::companionsGoWithTheDiary_data()
{
    QTest::addColumn<QString>("action");
    // The files the folder must hold after the action, in order of name. Everything else written
    // beforehand has to be gone.
    QTest::addColumn<QStringList>("left");
    QTest::newRow("delete") << u"delete"_s << QStringList{};
    QTest::newRow("create") << u"create"_s << QStringList{u"d.dia"_s};
    QTest::newRow("create encrypted") << u"create encrypted"_s << QStringList{u"d.dia"_s, u"d.dia-key"_s};
}

void TestCatalogue::companionsGoWithTheDiary()
{
    QFETCH(QString, action);
    QFETCH(QStringList, left);
    ProgramFolderFixture folder;
    const QString path = folder.file(u"d.dia"_s);
    // All three companions get the same bytes, so a key file that survived can be told from one
    // made anew.
    const QByteArray leftover = "di un diario eliminato";
    for (const QString &suffix : {u"-journal"_s, u"-new"_s, u"-key"_s})
        writeFile(path + suffix, leftover);
    if (action == u"delete") {
        // Only the delete case needs the diary itself to exist. The two creations would refuse a
        // file already there.
        writeFile(path, numberedPage(1));
        QVERIFY(deleteArchive(path));
    } else if (action == u"create") {
        createEmptyArchive(path);
    } else {
        createEncryptedArchive(path, u"forma"_s);
        // The list of names below cannot tell an old key file from a new one, so its content is
        // compared as well.
        QVERIFY(readFile(path + u"-key"_s) != leftover);
    }
    // Hidden and system entries are asked for too, so that no leftover escapes the count.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), left);
}

void TestCatalogue::order_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("letter case ignored") << QStringList{u"beta.dia"_s, u"Alfa.dia"_s, u"GAMMA.DIA"_s}
                                         << QStringList{u"Alfa.dia"_s, u"beta.dia"_s, u"GAMMA.DIA"_s};
    // Letters are folded to capitals (65-90), so "_" (95) comes after every
    // letter and "{" (123) after "_".
    QTest::newRow("codes after folding") << QStringList{u"_x.dia"_s, u"b.dia"_s, u"A.dia"_s, u"1.dia"_s, u"{.dia"_s}
                                         << QStringList{u"1.dia"_s, u"A.dia"_s, u"b.dia"_s, u"_x.dia"_s, u"{.dia"_s};
    // Accented letters are not folded: they compare by code, after z.
    QTest::newRow("accented by code") << QStringList{u"\u00E8.dia"_s, u"z.dia"_s, u"\u00C8.dia"_s, u"E.dia"_s}
                                      << QStringList{u"E.dia"_s, u"z.dia"_s, u"\u00C8.dia"_s, u"\u00E8.dia"_s};
    // When one name runs out first it comes first: after "a" the dot (46) is compared with "b",
    // folded to 66.
    QTest::newRow("prefix first") << QStringList{u"ab.dia"_s, u"a.dia"_s} << QStringList{u"a.dia"_s, u"ab.dia"_s};
    // Names equal but for the case of their letters still have one order,
    // whatever order they come in: by their codes, capitals first.
    const QStringList cases{u"DIARIO.dia"_s, u"DIario.dia"_s, u"Diario.DIA"_s, u"Diario.dia"_s, u"diario.dia"_s};
    QTest::newRow("letter case only, given in order") << cases << cases;
    QTest::newRow("letter case only, given backwards") << QStringList{cases.rbegin(), cases.rend()} << cases;
    QTest::newRow("letter case only, mixed")
        << QStringList{u"Diario.dia"_s, u"diario.dia"_s, u"DIARIO.dia"_s, u"Diario.DIA"_s, u"DIario.dia"_s} << cases;
    // Case decides only between names that are otherwise equal. Sorting by plain codes would give
    // A, B, a, b instead.
    QTest::newRow("letter case among others") << QStringList{u"b.dia"_s, u"a.dia"_s, u"B.dia"_s, u"A.dia"_s}
                                              << QStringList{u"A.dia"_s, u"a.dia"_s, u"B.dia"_s, u"b.dia"_s};
}

void TestCatalogue::order()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    // std::sort does not keep equal elements in their given order. The comparison must therefore
    // settle every pair of different names, or the rows that differ only in case could come out in
    // any order.
    std::sort(names.begin(), names.end(), asciiFoldedLess);
    QCOMPARE(names, sorted);
}

void TestCatalogue::listsOnlyArchivesDirectlyInFolder()
{
    ProgramFolderFixture folder;
    // The first five are archives, whatever the case of the extension and even when hidden. The
    // others only resemble one: a longer extension, no dot, or a second extension after it.
    for (const QString &name : {u"beta.dia"_s, u"Alfa.dia"_s, u"GAMMA.DIA"_s, u"misto.DiA"_s, u".nascosto.dia"_s,
                                u"note.txt"_s, u"x.diary"_s, u"dia"_s, u"x.dia.bak"_s, u"unins000.dll"_s})
        writeFile(folder.file(name), QByteArray());
    // A folder with an archive's name is not a diary, and an archive inside a subfolder is not
    // listed either.
    QVERIFY(QDir(folder.path()).mkpath(u"cartella.dia"_s));
    QVERIFY(QDir(folder.path()).mkpath(u"sotto"_s));
    writeFile(folder.file(u"sotto/interno.dia"_s), QByteArray());

    // The dot (46) sorts before the letters, so the hidden archive comes first.
    QCOMPARE(listArchives(folder.path()),
             (QStringList{u".nascosto.dia"_s, u"Alfa.dia"_s, u"beta.dia"_s, u"GAMMA.DIA"_s, u"misto.DiA"_s}));
}

// A link to a file is a file to the user; a link to nowhere is not listed.
// Files whose names differ only in letter case are listed in one order,
// whatever order the folder gives them in.
void TestCatalogue::listsCaseVariantsInOneOrder()
{
    // These are already in the expected order. They are four files only where the file system
    // tells letter cases apart.
    const QStringList names{u"DIARIO.dia"_s, u"Diario.dia"_s, u"diario.DIA"_s, u"diario.dia"_s};
    // Each round has a fresh folder. In the second, i = 0 takes index 3, so "diario.dia" is
    // created first.
    for (int round = 0; round < 2; ++round) {
        ProgramFolderFixture folder;
        // Created forwards, then backwards: the folder's own order differs.
        for (qsizetype i = 0; i < names.size(); ++i)
            writeFile(folder.file(names.at(round == 0 ? i : names.size() - 1 - i)), QByteArray());
        QCOMPARE(listArchives(folder.path()), names);
    }
}

void TestCatalogue::listsLinksToFiles()
{
    ProgramFolderFixture folder;
    // The target lives in another folder, so that the link is the only entry under test.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"vero.dia"_s);
    writeFile(target, QByteArray());
    QVERIFY(QFile::link(target, folder.file(u"collegato.dia"_s)));
    // A symbolic link can be made to a file that does not exist, so this call succeeds and leaves
    // a broken link in the folder.
    QVERIFY(QFile::link(elsewhere.filePath(u"manca.dia"_s), folder.file(u"rotto.dia"_s)));
    // The link is listed under its own name, not under that of its target.
    QCOMPARE(listArchives(folder.path()), QStringList{u"collegato.dia"_s});
}

void TestCatalogue::listOfMissingFolderIsEmpty()
{
    ProgramFolderFixture folder;
    // A folder that is not there gives an empty list and throws nothing.
    QCOMPARE(listArchives(folder.file(u"nessuna/"_s)), QStringList());
}

// No window is needed here, so the test runs without a GUI application. The moc output is included
// below because the class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
