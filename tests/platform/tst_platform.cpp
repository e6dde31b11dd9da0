/*
 * Checks the text helpers Trim and AsciiUpper, the number and date formats set by FormatSettings,
 * and the basic behaviour of IniFile. The INI tests write raw bytes into a folder of their own,
 * then load, change and save them, and look at both the values and the bytes left on disk. The two
 * tests of failed saves expect an IoError and what was there before to be still in place.
 */
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"

#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "platform/Text.h"

#include <QDir>
#include <QLocale>

using namespace fixtures;

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void trim_data();
    void trim();
    void asciiUpper();
    void formats();
    void iniReadsAsWindowsDoes();
    void iniKeepsWhatItDoesNotKnow();
    void iniMissingFileIsEmpty();
    void iniFailedSaveLeavesFile();
    void iniDiskFullLeavesFile();
};

void TestPlatform::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << " \t\r\n "
                            << "";
    // The literal is split because a hex escape takes every hex digit that follows: \x1F directly
    // before "a" would be read as \x1Fa. The 7F character stays although it is a control
    // character, since it lies above the blank.
    QTest::newRow("control characters") << QStringLiteral("\x01\x1F"
                                                          "a b\x7F\x02")
                                        << QStringLiteral("a b\x7F");
    // QString::trimmed would remove the no-break space, so it cannot take the place of Trim.
    QTest::newRow("no-break space kept") << QStringLiteral("\u00A0x\u00A0") << QStringLiteral("\u00A0x\u00A0");
}

void TestPlatform::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(Trim(text), trimmed);
}

void TestPlatform::asciiUpper()
{
    QCOMPARE(AsciiUpper(QStringLiteral("azAZ09 \u00E8\u00E9\u00DF\u0101")),
             QStringLiteral("AZAZ09 \u00E8\u00E9\u00DF\u0101"));
}

void TestPlatform::formats()
{
    // The settings are reached without an object and nothing here undoes them, so they last for
    // the tests that run afterwards.
    FormatSettings::apply();
    FormatSettings::apply(); // applying again changes nothing
    QVERIFY(FormatSettings::isApplied());
    QCOMPARE(FormatSettings::decimalSeparator(), QChar(u','));
    // A default-built QLocale must use the comma as well, not just the functions of
    // FormatSettings.
    QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    // Day and month differ and both need a leading zero, so swapped fields or a missing zero would
    // show.
    const QString date = FormatSettings::formatShortDate(QDate(2024, 3, 5));
    QCOMPARE(date.size(), 10);
    QCOMPARE(date.left(2), QStringLiteral("05"));
    QCOMPARE(date.mid(3, 2), QStringLiteral("03"));
    QCOMPARE(date.right(4), QStringLiteral("2024"));
    // The separators stand at 2 and 5. They only have to be equal; which character they are is
    // left open.
    QCOMPARE(date.at(2), date.at(5));
}

void TestPlatform::iniReadsAsWindowsDoes()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("a.ini"));
    // F2 before a line end is not valid UTF-8 and is read as ò, while C3 A0 is valid and is read
    // as à. Both are in one file, so the encoding is chosen value by value.
    writeFile(path, "[DIARIO]\r\nAUTORE=Nicol\xF2\r\nluogo=Citt\xC3\xA0\r\n");
    const IniFile ini = IniFile::load(path);
    // Names ignore case; a value that is not UTF-8 is Windows-1252.
    QCOMPARE(ini.value(QStringLiteral("Diario"), QStringLiteral("Autore")), QStringLiteral("Nicolò"));
    QCOMPARE(ini.value(QStringLiteral("diario"), QStringLiteral("Luogo")), QStringLiteral("Città"));
    QCOMPARE(ini.value(QStringLiteral("Diario"), QStringLiteral("Manca")), QString());
}

void TestPlatform::iniKeepsWhatItDoesNotKnow()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("a.ini"));
    writeFile(path, "; commento\n[Altro]\nX=\xE8\n[Diario]\nAutore=vecchio\nExtra=1\n");
    IniFile ini = IniFile::load(path);
    ini.setValue(QStringLiteral("Diario"), QStringLiteral("Autore"), QStringLiteral("Nicolò"));
    ini.setValue(QStringLiteral("Nuova"), QStringLiteral("K"), QStringLiteral("v"));
    ini.save(path);
    // The raw bytes are checked because a value read back would look the same if E8 had been
    // rewritten as UTF-8.
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.contains("; commento"));
    QVERIFY(bytes.contains("X=\xE8"));
    QVERIFY(bytes.contains("Extra=1"));
    const IniFile again = IniFile::load(path);
    QCOMPARE(again.value(QStringLiteral("Diario"), QStringLiteral("Autore")), QStringLiteral("Nicolò"));
    QCOMPARE(again.value(QStringLiteral("Nuova"), QStringLiteral("K")), QStringLiteral("v"));
    QCOMPARE(again.value(QStringLiteral("Altro"), QStringLiteral("X")), QStringLiteral("è"));
}

void TestPlatform::iniMissingFileIsEmpty()
{
    ProgramFolderFixture folder;
    // A missing file is no error: load returns an object without entries instead of throwing.
    const IniFile ini = IniFile::load(folder.file(QStringLiteral("manca.ini")));
    QCOMPARE(ini.value(QStringLiteral("Diario"), QStringLiteral("Autore")), QString());
}

void TestPlatform::iniFailedSaveLeavesFile()
{
    ProgramFolderFixture folder;
    IniFile ini;
    ini.setValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    const QString blocked = folder.file(QStringLiteral("cartella.ini"));
    // The target's name is taken by a folder that is not empty, which a rename cannot replace with
    // a file.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/dentro")));
    QVERIFY_THROWS_EXCEPTION(IoError, ini.save(blocked));
    QVERIFY(QFileInfo(blocked + QStringLiteral("/dentro")).isDir());
    // The parent folder does not exist, and save reports that instead of creating it.
    QVERIFY_THROWS_EXCEPTION(IoError, ini.save(folder.file(QStringLiteral("manca/a.ini"))));
}

// A write that fails only when the data reaches the disk (a file size
// limit standing in for a full disk) must not replace the old file.
void TestPlatform::iniDiskFullLeavesFile()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("a.ini"));
    const QByteArray before("[S]\nK=vecchio\n");
    writeFile(path, before);
    IniFile ini = IniFile::load(path);
    // The new file would be 207 bytes: 4 for the section line, 2 for K=, 200 for the value and 1
    // for the line end. That is past the limit of 64, while the old file has 14.
    ini.setValue(QStringLiteral("S"), QStringLiteral("K"), QString(200, u'x'));

    // Declared outside the block so that the result outlives the limit object.
    bool threw = false;
    {
        const FileSizeLimit limit(64);
        QVERIFY(limit.set());
        try {
            ini.save(path);
        } catch (const IoError &) {
            threw = true;
        }
    }
    QVERIFY(threw);
    // The exception alone is not enough: a save that cut the old file short before failing would
    // throw as well.
    QCOMPARE(readFile(path), before);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
