#include "app/Application.h"

#include "access/InitialPassword.h"
#include "access/Password.h"
#include "access/PasswordFile.h"
#include "app/EndBackup.h"
#include "app/Screens.h"
#include "editor/EditorDefaults.h"
#include "platform/ErrorReport.h"
#include "platform/FileOps.h"
#include "platform/FolderChoice.h"
#include "platform/FormatSettings.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"
#include "storage/ArchiveLock.h"
#include "storage/Backup.h"
#include "storage/Catalogue.h"
#include "storage/Journal.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

OmbrivoApplication::OmbrivoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
}

bool OmbrivoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ReportError(error);
    } catch (...) {
        ReportUnknownError();
    }
    return false;
}

void OmbrivoApplication::prepare()
{
    loadItalianTranslations();
    FormatSettings::apply();
    setWindowIcon(QIcon(QStringLiteral(":/images/icona_app.svg")));
    setDesktopFileName(QStringLiteral("ombrivo"));
    // A journal set aside is said once the command that found it is over,
    // never in the middle of a read.
    SetJournalNoticeHandler([](const QString &message) {
        QMetaObject::invokeMethod(
            qApp, [message] { MessageDlg::information(message, QApplication::activeWindow()); }, Qt::QueuedConnection);
    });
    // The backup at the end opens diaries on a thread of its own: the
    // pointer is changed on the screens' thread.
    SetLockWaitIndicator([](bool waiting) {
        QMetaObject::invokeMethod(qApp, [waiting] {
            if (waiting)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        });
    });
}

void OmbrivoApplication::loadItalianTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_it", "qt_it"}) {
        auto *translator = new QTranslator(this);
        if (translator->load(QString::fromLatin1(name), folder))
            installTranslator(translator);
        else
            delete translator;
    }
}

namespace {

// Decides where the program's files lie and makes that folder ready, the
// same for every kind of start; true when the data folder was made now.
// Throws IoError.
bool chooseProgramFolder(FolderChoice::Folders &folders)
{
    // Diaries or editor defaults beside the program keep it portable
    // when only its password file has gone.
    folders = FolderChoice::choose(QCoreApplication::applicationDirPath(), QString::fromLatin1(PasswordFileName),
                                   {u'*' + Catalogue::extension(), QString::fromLatin1(EditorDefaultsFileName)});
    const bool created = FolderChoice::prepare(folders);
    ProgramFolder::use(folders.data, folders.installed);
    FileOps::setArchiveLinks(folders.mode == FolderChoice::Mode::Installed ? FileOps::Links::Refuse
                                                                           : FileOps::Links::Follow);
    return created;
}

} // namespace

bool OmbrivoApplication::prepareFolders()
{
    try {
        FolderChoice::Folders folders;
        const bool created = chooseProgramFolder(folders);
        // A new data folder gets its password file silently; in a folder
        // already in use a missing one is a reset the user must hear of.
        m_passwordFileRestored = PlaceInitialPasswordFile(folders.data) && !created;
        return true;
    } catch (const std::exception &error) {
        ReportError(error);
    }
    return false;
}

namespace {

// Without a display Qt would abort with a long trace; one clear line helps more.
bool displayMissing()
{
#if defined(Q_OS_LINUX)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

} // namespace

int RunOmbrivo(int argc, char *argv[], const StartCheck &mayStart)
{
    if (displayMissing()) {
        std::fputs("Ombrivo: nessuno schermo disponibile (DISPLAY non impostato); "
                   "per avviarlo senza schermo: xvfb-run -a ./run\n",
                   stderr);
        return EXIT_FAILURE;
    }
    char programName[] = "ombrivo";
    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};

    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QCoreApplication::setApplicationName(QString::fromLatin1(FolderChoice::ApplicationName));
    OmbrivoApplication app(qtArgc, qtArgv);
    app.prepare();
    if (!app.prepareFolders())
        return EXIT_FAILURE;
    if (mayStart) {
        if (const std::optional<int> end = mayStart(ProgramFolder::path()))
            return *end;
    }

    Screens::createAll();
    if (app.passwordFileRestored())
        Screens::password()->ShowPasswordFileRestored();
    Screens::showMainWindow();
    const int rc = app.exec();
    BackupAtEnd(ProgramFolder::path(), QDateTime::currentDateTime());
    Screens::destroyAll();
    return rc;
}

bool IsBackupCommand(int argc, char *argv[])
{
    return argc == 2 && argv[1] && qstrcmp(argv[1], BackupOption) == 0;
}

int RunBackupCommand(int argc, char *argv[])
{
    char programName[] = "ombrivo";
    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    QCoreApplication::setApplicationName(QString::fromLatin1(FolderChoice::ApplicationName));
    const QCoreApplication app(qtArgc, qtArgv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        FolderChoice::Folders folders;
        // A data folder made now is a new installation's, and gets its
        // password file as the first start would lay it out. A password file
        // missing from a folder in use is left for the next start to put
        // back and say so.
        if (chooseProgramFolder(folders))
            PlaceInitialPasswordFile(folders.data);
    } catch (const std::exception &error) {
        err << QStringLiteral("Copia di sicurezza non riuscita: %1").arg(QString::fromUtf8(error.what())) << Qt::endl;
        return EXIT_FAILURE;
    }
    return Backup::backupFromCommandLine(ProgramFolder::path(), out, err);
}
