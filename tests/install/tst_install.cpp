// What `cmake --install` lays out and what the Debian package carries, as a
// desktop and apt see them.

#include "platform/FolderChoice.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Result
{
    int exitCode = -1;
    QString output; // standard output and error together
};

Result runTool(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + u": "_s + process.errorString()};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// The keys of the [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inEntry = line == u"[Desktop Entry]"_s;
        else if (inEntry && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

// The lines of a validator's report that are warnings or errors.
QStringList complaints(const QString &output, const QRegularExpression &pattern)
{
    QStringList lines;
    for (const QString &line : output.split(u'\n'))
        if (pattern.match(line).hasMatch())
            lines << line;
    return lines;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void laysOutProgramAndDesktopFiles();
    void iconsHaveTheirSizes_data();
    void iconsHaveTheirSizes();
    void installedProgramFindsItsGuide();
    void copyrightNamesTheLicence();
    void desktopEntry();
    void desktopEntryValidates();
    void metainfoValidates();
    void debianPackage();

private:
    QString installed(const QString &relative) const { return m_prefix + u'/' + relative; }
    QTemporaryDir m_dir;
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // cmake --install leaves its list of installed files in the build
    // folder; an account that cannot write there (./test's second run, as an
    // ordinary user) leaves these checks to the first.
    if (!QFileInfo(QStringLiteral(OMBRIVO_BUILD_DIR)).isWritable())
        QSKIP("the build folder is not writable by this account");
    m_prefix = m_dir.filePath(u"usr"_s);
    const Result install = runTool(QStringLiteral(OMBRIVO_CMAKE),
                                   {u"--install"_s, QStringLiteral(OMBRIVO_BUILD_DIR), u"--prefix"_s, m_prefix});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstall::laysOutProgramAndDesktopFiles()
{
    const QFileInfo program(installed(u"bin/ombrivo"_s));
    QVERIFY(program.isFile() && program.isExecutable());
    for (const QString &file :
         {u"share/ombrivo/Guida.pdf"_s, u"share/applications/ombrivo.desktop"_s,
          u"share/metainfo/ombrivo.metainfo.xml"_s, u"share/icons/hicolor/scalable/apps/ombrivo.svg"_s,
          u"share/man/man1/ombrivo.1.gz"_s, u"share/doc/ombrivo/copyright"_s, u"share/doc/ombrivo/changelog.gz"_s})
        QVERIFY2(QFileInfo(installed(file)).isFile() && QFileInfo(installed(file)).size() > 0, qPrintable(file));

    // Nothing of a user's: no password file, no diary, no settings. An
    // installed program writes those into each user's own data folder.
    QDirIterator it(m_prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        QVERIFY2(name != u"unins000.dll"_s && !name.endsWith(u".dia"_s) && name != u"Impostazioni.ini"_s &&
                     name != u"Diario.xls"_s,
                 qPrintable(it.filePath()));
    }
}

void TestInstall::iconsHaveTheirSizes_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {48, 128, 256})
        QTest::addRow("%d", size) << size;
}

void TestInstall::iconsHaveTheirSizes()
{
    QFETCH(int, size);
    const QString path = installed(u"share/icons/hicolor/%1x%1/apps/ombrivo.png"_s.arg(size));
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // The picture fills the square's height and is centred across it: the
    // corners are clear, the middle is drawn.
    QCOMPARE(qAlpha(icon.pixel(0, size / 2)), 0);
    QCOMPARE(qAlpha(icon.pixel(size - 1, size / 2)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

// The program installed finds no password file beside itself, so it runs as
// installed, and the guide it then opens is the one the rules laid out.
void TestInstall::installedProgramFindsItsGuide()
{
    const FolderChoice::Folders folders = FolderChoice::choose(installed(u"bin"_s), u"unins000.dll"_s);
    QCOMPARE(folders.mode, FolderChoice::Mode::Installed);
    QVERIFY(QFileInfo(folders.installed + u"/Guida.pdf"_s).isFile());
    QCOMPARE(QFileInfo(folders.installed + u"/Guida.pdf"_s).size(),
             QFileInfo(QStringLiteral(OMBRIVO_BUILD_DIR "/ombrivo/Guida.pdf")).size());
}

// The licence in the machine-readable form Debian reads, for every file,
// with the place of its full text on a Debian system.
void TestInstall::copyrightNamesTheLicence()
{
    QFile file(installed(u"share/doc/ombrivo/copyright"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(u"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"_s));
    QVERIFY(text.contains(u"\nFiles: *\nCopyright: "_s));
    static const QRegularExpression licence(u"^License: GPL-3.0-or-later$"_s, QRegularExpression::MultilineOption);
    QCOMPARE(text.count(licence), 2); // the files' stanza and the licence's own
    QVERIFY(text.contains(u"/usr/share/common-licenses/GPL-3"_s));
    QVERIFY(!text.contains(QRegularExpression(u"@[A-Z_]+@"_s))); // the build's addresses are filled in
    // What the program uses, and the library that writes its guide, with their licences.
    for (const QString &dependency : {u"Qt 6"_s, u"libsodium: ISC"_s, u"SIL-OFL-1.1"_s, u"libqpdf"_s})
        QVERIFY2(text.contains(dependency), qPrintable(dependency));
}

void TestInstall::desktopEntry()
{
    const QMap<QString, QString> keys = ::desktopEntry(installed(u"share/applications/ombrivo.desktop"_s));
    QCOMPARE(keys.value(u"Type"_s), u"Application"_s);
    QCOMPARE(keys.value(u"Name"_s), u"Ombrivo"_s);
    QCOMPARE(keys.value(u"GenericName"_s), u"Diario personale"_s);
    QVERIFY(!keys.value(u"Comment"_s).isEmpty());
    QCOMPARE(keys.value(u"Exec"_s), u"ombrivo"_s);
    QCOMPARE(keys.value(u"Icon"_s), u"ombrivo"_s);
    QCOMPARE(keys.value(u"Categories"_s), u"Office;"_s);
    const QStringList words = keys.value(u"Keywords"_s).split(u';');
    for (const QString &word : {u"diario"_s, u"diary"_s, u"journal"_s})
        QVERIFY2(words.contains(word), qPrintable(word));
}

void TestInstall::desktopEntryValidates()
{
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils; ./test installs it)");
    const Result r = runTool(validator, {installed(u"share/applications/ombrivo.desktop"_s)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    const QStringList bad = complaints(r.output, QRegularExpression(u"error|warning"_s));
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestInstall::metainfoValidates()
{
    const QString path = installed(u"share/metainfo/ombrivo.metainfo.xml"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(u"<summary xml:lang=\"it\">"_s));
    QVERIFY(text.contains(u"<release version=\"" OMBRIVO_VERSION "\""_s));
    QVERIFY(text.contains(u"<launchable type=\"desktop-id\">ombrivo.desktop</launchable>"_s));
    QVERIFY(text.contains(u"/schermate/ombrivo.png</image>"_s));
    QVERIFY(text.contains(u"<content_rating type=\"oars-1.1\""_s));
    QVERIFY(text.contains(u"<project_license>GPL-3.0-or-later</project_license>"_s));
    // The picture the screenshot entry names, made by this build.
    QVERIFY(!QImage(QStringLiteral(OMBRIVO_BUILD_DIR "/screenshot/ombrivo.png")).isNull());

    const QString validator = QStandardPaths::findExecutable(u"appstreamcli"_s);
    if (validator.isEmpty())
        QSKIP("appstreamcli is not installed (Debian package appstream; ./test installs it)");
    const Result r = runTool(validator, {u"validate"_s, u"--no-net"_s, path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    const QStringList bad = complaints(r.output, QRegularExpression(u"^[EW]: "_s));
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

// The package: its dependencies computed from the program, nothing for
// building it, the files in place, and lintian finding no error.
void TestInstall::debianPackage()
{
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "file"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QString::fromLatin1(tool) +
                             u" is not installed (Debian packages dpkg-dev and file; ./test installs them)"_s));
    const QString out = m_dir.filePath(u"package"_s);
    const Result cpack = runTool(
        QStringLiteral(OMBRIVO_CPACK),
        {u"-G"_s, u"DEB"_s, u"-B"_s, out, u"--config"_s, QStringLiteral(OMBRIVO_BUILD_DIR "/CPackConfig.cmake")},
        QStringLiteral(OMBRIVO_BUILD_DIR));
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QString deb = out + u"/ombrivo_" OMBRIVO_VERSION "_amd64.deb"_s;
    QVERIFY2(QFileInfo(deb).isFile(), qPrintable(cpack.output));

    const Result depends = runTool(u"dpkg-deb"_s, {u"--field"_s, deb, u"Depends"_s});
    QCOMPARE(depends.exitCode, 0);
    const QStringList packages = depends.output.trimmed().split(QRegularExpression(u",\\s*"_s));
    qInfo("Depends: %s", qPrintable(depends.output.trimmed()));
    for (const QString &needed :
         {u"libqt6widgets6"_s, u"libqt6svg6"_s, u"libsodium23"_s, u"qt6-translations-l10n"_s, u"fonts-liberation2"_s})
        QVERIFY2(depends.output.contains(needed), qPrintable(needed));
    for (const QString &p : packages) {
        const QString name = p.section(u' ', 0, 0);
        QVERIFY2(!name.endsWith(u"-dev"_s) && !name.contains(QRegularExpression(u"^(g\\+\\+|gcc|clang|cmake)"_s)),
                 qPrintable(p));
    }

    const Result contents = runTool(u"dpkg-deb"_s, {u"--contents"_s, deb});
    QCOMPARE(contents.exitCode, 0);
    for (const QString &file :
         {u"./usr/bin/ombrivo"_s, u"./usr/share/ombrivo/Guida.pdf"_s, u"./usr/share/applications/ombrivo.desktop"_s,
          u"./usr/share/icons/hicolor/256x256/apps/ombrivo.png"_s, u"./usr/share/metainfo/ombrivo.metainfo.xml"_s})
        QVERIFY2(contents.output.contains(u' ' + file + u'\n'), qPrintable(file));
    QVERIFY2(!contents.output.contains(u"unins000.dll"_s), qPrintable(contents.output));
    for (const QString &line : contents.output.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.contains(u" root/root "_s), qPrintable(line));

    const QString lintian = QStandardPaths::findExecutable(u"lintian"_s);
    if (lintian.isEmpty())
        QSKIP("lintian is not installed (./test installs it)");
    const Result report = runTool(lintian, {u"--tag-display-limit"_s, u"0"_s, deb});
    qInfo("lintian:\n%s", qPrintable(report.output));
    const QStringList errors = complaints(report.output, QRegularExpression(u"^E: "_s));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
