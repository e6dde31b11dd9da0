/*
 * Tests how IniFile reads and writes INI files, going by the bytes on disk as well as the values
 * that load, setValue and save give back. The table-driven tests take their rows from the function
 * of the same name ending in _data, and every row works on a.ini in a folder of its own. The tests
 * of unreadable and oversized files check that a refused save throws IoError and leaves the path
 * as it was. The last two tests read the shared synclog event list, so the order of the logged
 * syncs and renames matters there.
 */
#include "support/Fixtures.h"

#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "support/SyncLog.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <future>
#include <sys/stat.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// What lies at a path, as lstat sees it, and its size.
struct Kind
{
    // The defaults stand for a path lstat cannot look at. No real file has size -1, so a file that
    // vanished never equals one that was there.
    mode_t type = 0;
    qint64 size = -1;
    bool operator==(const Kind &) const = default;
};

Kind kindOf(const QString &path)
{
    // The keyword struct is needed because stat also names a function. The braces set every field
    // to zero.
    struct stat status
    {
    };
    // lstat does not follow a link: for the link to /dev/zero it describes the link itself, so a
    // save that put a regular file in its place would show as a changed type.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // The mask drops the permission bits, so a comparison of two Kinds sees type and size but not
    // a change of rights.
    return {mode_t(status.st_mode & S_IFMT), qint64(status.st_size)};
}

// Loads the file on a thread of its own: a load that blocks must fail the
// test, not hang it. A load stuck in opening a fifo is set free by opening
// the fifo's other end.
bool loadsInTime(const QString &path, IniFile &loaded)
{
    // The launch policy forces a thread. With the default policy the load could be deferred, and
    // then it would run inside get() on this thread, where nothing could time it out. The path is
    // copied into the lambda, so the thread holds no reference to the caller's string.
    auto loading = std::async(std::launch::async, [path] { return IniFile::load(path); });
    // The verdict is taken here, before the rescue below: a load that ends only because the fifo
    // was opened still counts as blocked.
    bool inTime = loading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!inTime && S_ISFIFO(kindOf(path).type)) {
        // With O_NONBLOCK this open fails at once when no reader waits, instead of blocking the
        // test as well. When one does wait, the open lets it go on, and the close then gives it an
        // end of file.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Returning is no way out here: the destructor of a future made by std::async waits for its
    // thread, so the test would hang after all. qFatal ends the process instead.
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        qFatal("IniFile::load of %s never returned", qPrintable(path));
    // An exception thrown by the load comes out of get() here, on the test's own thread.
    loaded = loading.get();
    return inTime;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around each data row, not just each test function, so a row
    // sees only events logged since its own start.
    void init() { synclog::events().clear(); }
    // Runs after a failed test too, so a path set to fail its sync does not affect the next one.
    void cleanup() { synclog::failingPath().clear(); }

    void readsLikeTheWindowsReader_data();
    void readsLikeTheWindowsReader();
    void writeChangesOnlyItsLine_data();
    void writeChangesOnlyItsLine();
    void valueIsOneLineAndComesBackWhole_data();
    void valueIsOneLineAndComesBackWhole();
    void unreadableFileIsEmptyAndNeverWritten_data();
    void unreadableFileIsEmptyAndNeverWritten();
    void sizeLimit();
    void folderSyncedAfterRename();
    void failedFolderSyncKeepsTheSave();
};

// An expected QString() means that no value is found. QCOMPARE treats a null and an empty string
// as equal, so these rows do not tell a missing key from an empty value.
void TestIniFile::readsLikeTheWindowsReader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("value"); // of key K in section S
    QTest::newRow("first of duplicate keys") << QByteArray("[S]\r\nK=primo\r\nK=secondo\r\n") << u"primo"_s;
    QTest::newRow("first of duplicate keys, other case") << QByteArray("[S]\r\nk=primo\r\nK=secondo\r\n") << u"primo"_s;
    QTest::newRow("first of duplicate sections")
        << QByteArray("[S]\r\nK=primo\r\n[Altro]\r\nK=x\r\n[s]\r\nK=secondo\r\n") << u"primo"_s;
    // Only the first [S] is searched. K stands in the second one, so the result is empty rather
    // than "secondo".
    QTest::newRow("key only in a later duplicate section")
        << QByteArray("[S]\r\nAltra=1\r\n[S]\r\nK=secondo\r\n") << QString();
    QTest::newRow("double quotes dropped") << QByteArray("[S]\r\nK=\"tra virgolette\"\r\n") << u"tra virgolette"_s;
    // The order matters: blanks outside the quotes are trimmed first, then the pair is dropped,
    // and the blanks that were inside it stay.
    QTest::newRow("quotes inside blanks dropped") << QByteArray("[S]\r\nK =  \" a \"  \r\n") << u" a "_s;
    QTest::newRow("one pair only") << QByteArray("[S]\r\nK=\"\"x\"\"\r\n") << u"\"x\""_s;
    // A single quote is both the first and the last character, so a pair needs a length of at
    // least two.
    QTest::newRow("lone quote kept") << QByteArray("[S]\r\nK=\"\r\n") << u"\""_s;
    QTest::newRow("opening quote only kept") << QByteArray("[S]\r\nK=\"x\r\n") << u"\"x"_s;
    QTest::newRow("single quotes kept") << QByteArray("[S]\r\nK='x'\r\n") << u"'x'"_s;
    QTest::newRow("blanks and tabs around") << QByteArray("  [ S ]  \r\n\t K \t=\t v w \t\r\n") << u"v w"_s;
    // QByteArrayLiteral takes its length from the literal. A QByteArray built from a plain char
    // pointer would stop at the NUL, and the row would lose section S.
    QTest::newRow("NUL byte does not end the file")
        << QByteArrayLiteral("[A]\r\nX=a\0b\r\n[S]\r\nK=dopo\r\n") << u"dopo"_s;
    QTest::newRow("byte order mark before the first section") << QByteArray("\xEF\xBB\xBF[S]\r\nK=v\r\n") << u"v"_s;
    QTest::newRow("LF line ends") << QByteArray("[S]\nK=v\n") << u"v"_s;
    QTest::newRow("lone CR line ends") << QByteArray("[S]\rK=v\r") << u"v"_s;
    QTest::newRow("no line end at the end") << QByteArray("[S]\r\nK=v") << u"v"_s;
    QTest::newRow("key before any section") << QByteArray("K=fuori\r\n[S]\r\n") << QString();
    QTest::newRow("comment is no key") << QByteArray("[S]\r\n;K=commento\r\n") << QString();
    QTest::newRow("line without = is no key") << QByteArray("[S]\r\nK\r\n") << QString();
    QTest::newRow("= in the value") << QByteArray("[S]\r\nK=a=b\r\n") << u"a=b"_s;
    // The mark is skipped at the start of the file only. Inside a value it is an ordinary
    // character and must come back.
    QTest::newRow("value starting with U+FEFF") << QByteArray("[S]\r\nK=\xEF\xBB\xBFx\r\n") << u"\uFEFFx"_s;
}

void TestIniFile::readsLikeTheWindowsReader()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, value);
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    writeFile(path, content);
    QCOMPARE(IniFile::load(path).value(u"S"_s, u"K"_s), value);
}

// Each row gives the whole file before and after, so a stray change to any other byte fails the
// test.
void TestIniFile::writeChangesOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after"); // the value written is always "nuovo"
    QTest::newRow("line without =") << QByteArray("[Diario]\r\nriga libera\r\nAutore=vecchio\r\ncoda\r\n")
                                    << u"Diario"_s << u"Autore"_s
                                    << QByteArray("[Diario]\r\nriga libera\r\nAutore=nuovo\r\ncoda\r\n");
    QTest::newRow("comments keep their place")
        << QByteArray("; in testa\r\n[Diario]\r\n; autore\r\nAutore=a\r\n# luogo\r\nLuogo=b\r\n; in fondo\r\n")
        << u"Diario"_s << u"Luogo"_s
        << QByteArray("; in testa\r\n[Diario]\r\n; autore\r\nAutore=a\r\n# luogo\r\nLuogo=nuovo\r\n; in fondo\r\n");
    // The key is asked for as "autore" and the line says "Autore": the match ignores case and the
    // file keeps its own spelling.
    QTest::newRow("duplicate keys: the first is written, the rest stays")
        << QByteArray("[Diario]\r\nAutore=primo\r\nAutore=secondo\r\n") << u"Diario"_s << u"autore"_s
        << QByteArray("[Diario]\r\nAutore=nuovo\r\nAutore=secondo\r\n");
    // Luogo exists only in the second [Diario], which the reader never searches. Changing it there
    // would have no effect on reading, so a new line goes into the first.
    QTest::newRow("duplicate sections: the first is written")
        << QByteArray("[Diario]\r\nAutore=a\r\n[Diario]\r\nLuogo=b\r\n") << u"Diario"_s << u"Luogo"_s
        << QByteArray("[Diario]\r\nAutore=a\r\nLuogo=nuovo\r\n[Diario]\r\nLuogo=b\r\n");
    // The blanks before the key and around = stay, while those after the old value go with it.
    QTest::newRow("spacing and spelling of key = value")
        << QByteArray("[DIARIO]\r\n  autore  =  vecchio \t\r\n") << u"Diario"_s << u"Autore"_s
        << QByteArray("[DIARIO]\r\n  autore  =  nuovo\r\n");
    QTest::newRow("empty value") << QByteArray("[Diario]\r\nAutore=\r\nLuogo=x\r\n") << u"Diario"_s << u"Autore"_s
                                 << QByteArray("[Diario]\r\nAutore=nuovo\r\nLuogo=x\r\n");
    QTest::newRow("LF line ends") << QByteArray("[Diario]\nAutore=a\n") << u"Diario"_s << u"Luogo"_s
                                  << QByteArray("[Diario]\nAutore=a\nLuogo=nuovo\n");
    // The new line goes after the last key and before the blank line, which keeps separating the
    // two sections.
    QTest::newRow("key added at the end of its section")
        << QByteArray("[Diario]\r\nAutore=a\r\n\r\n[Altro]\r\nK=v\r\n") << u"Diario"_s << u"Luogo"_s
        << QByteArray("[Diario]\r\nAutore=a\r\nLuogo=nuovo\r\n\r\n[Altro]\r\nK=v\r\n");
    QTest::newRow("key added to a section without keys")
        << QByteArray("[Diario]\r\n[Altro]\r\n") << u"Diario"_s << u"Luogo"_s
        << QByteArray("[Diario]\r\nLuogo=nuovo\r\n[Altro]\r\n");
    // The last line first gets the line end it lacks. Otherwise the new key would run on as part
    // of the value "a".
    QTest::newRow("key added after a last line without line end")
        << QByteArray("[Diario]\r\nAutore=a") << u"Diario"_s << u"Luogo"_s
        << QByteArray("[Diario]\r\nAutore=a\r\nLuogo=nuovo\r\n");
    QTest::newRow("section added at the end") << QByteArray("[Altro]\r\nK=v") << u"Diario"_s << u"Autore"_s
                                              << QByteArray("[Altro]\r\nK=v\r\n[Diario]\r\nAutore=nuovo\r\n");
    QTest::newRow("new file") << QByteArray() << u"Accesso"_s << u"Valore"_s
                              << QByteArray("[Accesso]\r\nValore=nuovo\r\n");
    // The literal's length includes the NUL written at its end, so the row also checks a NUL after
    // the last line end.
    QTest::newRow("NUL bytes kept") << QByteArrayLiteral("[A]\r\nX=a\0b\r\n[Diario]\r\nAutore=a\r\n\0") << u"Diario"_s
                                    << u"Autore"_s
                                    << QByteArrayLiteral("[A]\r\nX=a\0b\r\n[Diario]\r\nAutore=nuovo\r\n\0");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[Diario]\r\nAutore=a\r\n") << u"Diario"_s
                                          << u"Autore"_s << QByteArray("\xEF\xBB\xBF[Diario]\r\nAutore=nuovo\r\n");
    // The byte E0 followed by a line end is not valid UTF-8. Decoding and encoding the whole file
    // again would change it, so untouched lines must be kept as bytes.
    QTest::newRow("Windows-1252 bytes elsewhere kept")
        << QByteArray("[Altro]\r\nX=citt\xE0\r\n[Diario]\r\nAutore=a\r\n") << u"Diario"_s << u"Autore"_s
        << QByteArray("[Altro]\r\nX=citt\xE0\r\n[Diario]\r\nAutore=nuovo\r\n");
}

void TestIniFile::writeChangesOnlyItsLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    // An empty "before" means no file at all, not an empty one, so the "new file" row loads a path
    // that does not exist.
    if (!before.isEmpty())
        writeFile(path, before);
    IniFile ini = IniFile::load(path);
    ini.setValue(section, key, u"nuovo"_s);
    ini.save(path);
    QCOMPARE(readFile(path), after);
    // A fresh load shows that the reader finds the line just written, which matters when keys or
    // sections are duplicated.
    QCOMPARE(IniFile::load(path).value(section, key), u"nuovo"_s);
}

void TestIniFile::valueIsOneLineAndComesBackWhole_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    // The line break becomes a blank, so the text after it stays in Autore's value instead of
    // turning into a Luogo line of its own.
    QTest::newRow("line feed") << u"a\nLuogo=x"_s << u"a Luogo=x"_s;
    QTest::newRow("carriage return") << u"a\rLuogo=x"_s << u"a Luogo=x"_s;
    // Each character is replaced by itself, so CR LF gives two blanks, not one.
    QTest::newRow("CR LF") << u"a\r\n[Diario]"_s << u"a  [Diario]"_s;
    QTest::newRow("NUL") << u"a\0b"_s << u"a b"_s;
    QTest::newRow("starts with U+FEFF") << u"\uFEFFNino"_s << u"\uFEFFNino"_s;
    QTest::newRow("accented") << u"Nicolò, città"_s << u"Nicolò, città"_s;
    // The reader drops one pair of quotes, so this value written bare would come back as Nino. The
    // save has to write it so that its own pair survives.
    QTest::newRow("double quotes of its own") << u"\"Nino\""_s << u"\"Nino\""_s;
    // The reader trims blanks and tabs around a value, so these come back only if the file
    // protects them. The three rows below check each end alone.
    QTest::newRow("blanks at the ends") << u" Nino\t"_s << u" Nino\t"_s;
    QTest::newRow("leading blank only") << u" Nino"_s << u" Nino"_s;
    QTest::newRow("leading tab only") << u"\tNino"_s << u"\tNino"_s;
    QTest::newRow("trailing blank only") << u"Nino "_s << u"Nino "_s;
    QTest::newRow("= and ; inside") << u"a=b ;c"_s << u"a=b ;c"_s;
}

void TestIniFile::valueIsOneLineAndComesBackWhole()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    // Luogo follows Autore on purpose: if a value spilled into a second Luogo line, that line
    // would come first and the last check would read it instead of "b".
    writeFile(path, "[Diario]\r\nAutore=a\r\nLuogo=b\r\n");
    IniFile ini = IniFile::load(path);
    ini.setValue(u"Diario"_s, u"Autore"_s, value);
    ini.save(path);
    const QByteArray bytes = readFile(path);
    // Three lines went in and three must come out, each with one CR and one LF.
    QCOMPARE(bytes.count('\n'), 3);
    QCOMPARE(bytes.count('\r'), 3);
    QVERIFY(!bytes.contains('\0'));
    const IniFile again = IniFile::load(path);
    QCOMPARE(again.value(u"Diario"_s, u"Autore"_s), readBack);
    QCOMPARE(again.value(u"Diario"_s, u"Luogo"_s), u"b"_s);
}

void TestIniFile::unreadableFileIsEmptyAndNeverWritten_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("fifo") << u"fifo"_s;
    QTest::newRow("link to /dev/zero") << u"zero"_s;
    QTest::newRow("one byte over the limit") << u"large"_s;
    // 3 GiB is 3221225472 bytes, more than a signed 32-bit integer holds, so a size cut to an int
    // would turn negative and slip under the limit.
    QTest::newRow("3 GiB") << u"huge"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("no read permission") << u"unreadable"_s;
}

void TestIniFile::unreadableFileIsEmptyAndNeverWritten()
{
    QFETCH(QString, what);
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    const QByteArray entry("[S]\r\nK=v\r\n");
    if (what == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == u"zero") {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else if (what == u"large" || what == u"huge") {
        // The file starts with a valid entry, so a load that read just the first part of it would
        // return "v" and fail the check for an empty value.
        writeFile(path, entry);
        QFile file(path);
        QVERIFY(file.resize(what == u"large" ? IniFile::MaxSize + 1 : 3LL << 30));
    } else if (what == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        // Permission bits do not stop root from reading, so the case cannot be set up there.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        writeFile(path, entry);
        // The owner may still write, so the rights alone do not keep a save from going ahead: the
        // refusal has to follow from the failed load.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }
    const Kind before = kindOf(path);

    IniFile ini;
    QVERIFY2(loadsInTime(path, ini), "the load blocked");
    QCOMPARE(ini.value(u"S"_s, u"K"_s), QString());
    // setValue is accepted even after a failed load. The error comes at the save.
    ini.setValue(u"S"_s, u"K"_s, u"nuovo"_s);
    QVERIFY_THROWS_EXCEPTION(IoError, ini.save(path));
    QCOMPARE(kindOf(path), before);
    // Only a.ini may remain, with no temporary file beside it. QDir::System is needed to list a
    // fifo, and QDir::Hidden shows names starting with a dot.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList{u"a.ini"_s});
}

void TestIniFile::sizeLimit()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    QByteArray content("[S]\r\nK=v\r\n;");
    // The start is 11 bytes long and the line end takes 2, so MaxSize - 13 filler bytes bring the
    // file to exactly MaxSize. They sit in a comment line, which leaves K as the only entry.
    content.append(IniFile::MaxSize - content.size() - 2, 'x').append("\r\n");
    QCOMPARE(content.size(), IniFile::MaxSize);
    writeFile(path, content);
    IniFile ini = IniFile::load(path);
    QCOMPARE(ini.value(u"S"_s, u"K"_s), u"v"_s);
    // A file of exactly the limit is saved and read back.
    ini.setValue(u"S"_s, u"K"_s, u"w"_s);
    ini.save(path);
    // Offset 7 is the "v" of K=v: five bytes for [S] and its line end, then K and =.
    content[7] = 'w';
    QCOMPARE(readFile(path), content);
    QCOMPARE(IniFile::load(path).value(u"S"_s, u"K"_s), u"w"_s);
    // A change that would take the file past the limit is refused: it could
    // not be read back.
    ini.setValue(u"S"_s, u"K"_s, u"vv"_s);
    // "vv" is one character longer than "w", which makes the file MaxSize + 1 bytes.
    QVERIFY_THROWS_EXCEPTION(IoError, ini.save(path));
    QCOMPARE(readFile(path), content);
}

// The new file is renamed into place; then its folder must reach the disk too,
// or a power cut can bring the old file back after the save was reported.
void TestIniFile::folderSyncedAfterRename()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    writeFile(path, "[S]\r\nK=vecchio\r\n");
    IniFile ini = IniFile::load(path);
    ini.setValue(u"S"_s, u"K"_s, u"nuovo"_s);
    ini.save(path);
    const QStringList events = synclog::events();
    // The index is -1 when no rename was logged. The joined events serve as the failure message.
    const qsizetype renamed = events.lastIndexOf(u"rename a.ini"_s);
    QVERIFY2(renamed >= 0, qPrintable(events.join(u" | ")));
    // Links in the folder's path are resolved, because the text must equal the logged event
    // exactly.
    const QString folderSync = u"sync "_s + QFileInfo(folder.path()).canonicalFilePath();
    // The search starts at the rename, so a folder sync logged earlier does not count. A result of
    // -1 fails the comparison too.
    QVERIFY2(events.indexOf(folderSync, renamed) > renamed, qPrintable(events.join(u" | ")));
    // The data itself reached the disk before the file got its name.
    QVERIFY2(events.first(renamed).join(u'|').contains(u"sync "), qPrintable(events.join(u" | ")));
}

// Once the new file is in place every reader sees it: reporting a failure
// then would make the old content look current. The save stands.
void TestIniFile::failedFolderSyncKeepsTheSave()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(u"a.ini"_s);
    writeFile(path, "[S]\r\nK=vecchio\r\n");
    // The sync is made to fail for the folder only, not for the file's data.
    synclog::failingPath() = QFileInfo(folder.path()).canonicalFilePath();
    IniFile ini = IniFile::load(path);
    ini.setValue(u"S"_s, u"K"_s, u"nuovo"_s);
    ini.save(path);
    // Shows that the folder sync was really tried. Without this check the test would also pass if
    // save never synced the folder.
    QVERIFY(synclog::events().contains(u"sync "_s + synclog::failingPath()));
    QCOMPARE(IniFile::load(path).value(u"S"_s, u"K"_s), u"nuovo"_s);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
