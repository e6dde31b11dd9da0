// Build step: writes the user guide "Guida.pdf" from its HTML source, with
// a picture of every screen drawn by this build's own forms, a bookmark for
// every section and contents entries that lead to their pages.
//
//     ombrivo_guide <source.html> <output.pdf> [<folder for the pictures as PNG>]
//
// It needs no display. A screen that cannot be drawn is left out of the
// guide with a warning; only an unreadable source or an unwritable output
// fails the build.

#include "GuideDocument.h"
#include "GuideNavigation.h"
#include "GuideScreens.h"

#include "BuildSettings.h"
#include "platform/IoError.h"
#include "platform/SafeFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

void Warn(const QString &text)
{
    std::fprintf(stderr, "Guida.pdf: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4) {
        std::fputs("uso: ombrivo_guide <sorgente.html> <Guida.pdf> [<cartella delle immagini>]\n", stderr);
        return EXIT_FAILURE;
    }
    // Drawn off screen, at twice the design size so that the pictures stay
    // sharp when the PDF is zoomed or printed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    // A build machine has no session; a private runtime folder spares Qt's
    // warning about the missing one.
    QTemporaryDir runtimeFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeFolder.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder.path()));
    QApplication app(argc, argv);
    const QString sourcePath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);

    QFile sourceFile(sourcePath);
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        Warn(QStringLiteral("impossibile leggere %1: %2").arg(sourcePath, sourceFile.errorString()));
        return EXIT_FAILURE;
    }
    const QString html = QString::fromUtf8(sourceFile.readAll());

    GuideScreens::Pictures pictures;
    try {
        pictures = GuideScreens::render();
    } catch (const std::exception &error) {
        Warn(QStringLiteral("schermate non disegnate: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    for (const QString &problem : std::as_const(pictures.problems))
        Warn(problem);

    if (argc == 4) {
        const QString folder = QString::fromLocal8Bit(argv[3]);
        QDir().mkpath(folder);
        for (auto it = pictures.screens.cbegin(); it != pictures.screens.cend(); ++it)
            it.value().save(QDir(folder).filePath(it.key() + QStringLiteral(".png")));
    }

    const GuideDocument::Settings settings{QString::fromUtf8(BuildSettings::InitialPassword),
                                           QString::fromUtf8(BuildSettings::WebSite),
                                           QString::fromUtf8(BuildSettings::SupportMail)};
    const GuideDocument::Source source = GuideDocument::expand(html, settings, pictures.screens);
    for (const QString &warning : source.warnings)
        Warn(warning);

    // Written aside and moved into place whole: a failed build never leaves
    // a cut-short guide beside the program.
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    int pages = 0;
    try {
        SafeFile::replaceFile(outputPath, [&](QIODevice &output) {
            // Qt's PDF first, then the bookmarks and the contents links that
            // Qt cannot write.
            QBuffer written;
            written.open(QIODevice::WriteOnly);
            GuideNavigation::Navigation navigation;
            pages = GuideDocument::writePdf(source, pictures.screens, &written, &navigation);
            if (pages == 0)
                throw IoError(QStringLiteral("la guida non ha pagine"));
            if (navigation.links.size() != navigation.sections.size())
                throw IoError(QStringLiteral("l'indice non corrisponde ai titoli della guida"));
            QByteArray pdf;
            try {
                pdf = GuideNavigation::addTo(written.data(), navigation);
            } catch (const std::exception &error) {
                throw IoError(QStringLiteral("segnalibri e collegamenti non aggiunti: %1")
                                  .arg(QString::fromLocal8Bit(error.what())));
            }
            if (output.write(pdf) != pdf.size())
                throw IoError(output.errorString());
        });
    } catch (const IoError &error) {
        Warn(QStringLiteral("impossibile scrivere %1: %2").arg(outputPath, error.description()));
        return EXIT_FAILURE;
    }
    // The guide is a document for everyone who runs the program, not a file
    // of one user's: readable by all, as installed documents are.
    if (!QFile::setPermissions(outputPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther)) {
        Warn(QStringLiteral("impossibile rendere leggibile %1").arg(outputPath));
        return EXIT_FAILURE;
    }
    std::printf("Guida.pdf: %d pagine, %lld schermate\n", pages, static_cast<long long>(pictures.screens.size()));
    return EXIT_SUCCESS;
}
