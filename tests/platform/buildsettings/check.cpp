// Checks the output of the throw-away build of the settings: the header's
// literals hold the settings exactly, and every configured SVG parses as XML,
// loads as a picture and shows the settings it names as they are.

#include <BuildSettings.h>

#include <QDir>
#include <QFile>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

namespace {
// CHECK_FOLDER has to be a string literal set at compile time. Under it, expected/ holds one file
// per setting and images/ the configured pictures.
QString folder()
{
    return QStringLiteral(CHECK_FOLDER);
}

QString expected(const char *setting)
{
    QFile file(folder() + QStringLiteral("/expected/") + QLatin1StringView(setting));
    // A file that cannot be opened gives an empty string, which literals() rejects before it
    // compares.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Nothing is trimmed, so a line break at the end of the file would count as part of the
    // setting.
    return QString::fromUtf8(file.readAll());
}
} // namespace

class CheckBuildSettings : public QObject
{
    Q_OBJECT

private slots:
    void literals_data();
    void literals();
    void pictures_data();
    void pictures();
};

void CheckBuildSettings::literals_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("setting");
    QTest::newRow("web site") << QString::fromUtf8(BuildSettings::WebSite) << expected("OMBRIVO_WEB_SITE");
    QTest::newRow("support mail") << QString::fromUtf8(BuildSettings::SupportMail) << expected("OMBRIVO_SUPPORT_MAIL");
    QTest::newRow("initial password") << QString::fromUtf8(BuildSettings::InitialPassword)
                                      << expected("OMBRIVO_INITIAL_PASSWORD");
}

void CheckBuildSettings::literals()
{
    QFETCH(QString, literal);
    QFETCH(QString, setting);
    // Without this, an empty literal would match a missing expected file.
    QVERIFY(!setting.isEmpty());
    QCOMPARE(literal, setting);
}

void CheckBuildSettings::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("shows");
    const QDir templates(QStringLiteral(OMBRIVO_SOURCE_DIR "/resources/images"));
    const QStringList names = templates.entryList({QStringLiteral("*.svg.in")}, QDir::Files);
    // A wrong folder would otherwise add no rows and leave no picture checked.
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
        QFile file(templates.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QStringList shows;
        for (const char *setting : {"OMBRIVO_WEB_SITE", "OMBRIVO_SUPPORT_MAIL", "OMBRIVO_INITIAL_PASSWORD"}) {
            // Only settings the template names between at signs, such as @OMBRIVO_WEB_SITE@, are
            // looked for in its picture.
            if (text.contains(QByteArray("@") + setting + "@"))
                shows << expected(setting);
        }
        // Drops ".in": "a.svg.in" gives "a.svg", both the row's name and the picture's file name.
        const QString svg = name.chopped(3);
        QTest::newRow(qPrintable(svg)) << folder() + QStringLiteral("/images/") + svg << shows;
    }
}

void CheckBuildSettings::pictures()
{
    QFETCH(QString, path);
    QFETCH(QStringList, shows);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString text;
    // The reader resolves entities, so &amp; in the file is compared as a plain &. Attribute
    // values are not collected.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters)
            text += xml.text();
    }
    // A parse error also ends the loop above, so it has to be told apart from the real end.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    for (const QString &setting : shows)
        QVERIFY2(text.contains(setting), qPrintable(text));
    // Well-formed XML need not be a picture that the renderer can load.
    QVERIFY(QSvgRenderer(path).isValid());
}

QTEST_MAIN(CheckBuildSettings)
#include "check.moc"
