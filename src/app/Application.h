#pragma once

#include <QApplication>

#include <functional>
#include <optional>

// The application object. Every command catches its own failures; notify()
// is only the last resort for one that escaped, shown through the general
// error report.
class OmbrivoApplication : public QApplication
{
    Q_OBJECT

public:
    OmbrivoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The program-wide settings of start-up: Qt's Italian texts for standard
    // buttons and dialogs, the date and number formats, the windows' icon and
    // the desktop entry that the taskbar matches them with.
    void prepare();

    // Loads Qt's Italian texts for standard buttons and dialogs.
    void loadItalianTranslations();

    // Decides once where the program's files lie (see FolderChoice) and makes
    // that folder ready: an installed program creates the user's data folder
    // and, at the first start, the password file of a new installation. A
    // password file gone from a folder already in use is written again with
    // the initial password, and passwordFileRestored() tells so. A failure
    // goes to the general error report; false then, and the program cannot
    // go on.
    bool prepareFolders();

    bool passwordFileRestored() const { return m_passwordFileRestored; }

private:
    bool m_passwordFileRestored = false;
};

// Asked once the program folder is chosen and before any window shows:
// nothing lets this start run; a status ends it at once with that status
// (another copy took it over, or the check said why it cannot run).
using StartCheck = std::function<std::optional<int>(const QString &folder)>;

// The whole program: the entry point hands over its arguments and returns
// what this returns. The program reads no command line (but for the backup
// command, taken before it, below): Qt is given only the
// program's name, so that no option (-style, -stylesheet, -reverse,
// -qwindowtitle, -platform...) changes it. The platform still comes from the
// environment (QT_QPA_PLATFORM).
int RunOmbrivo(int argc, char *argv[], const StartCheck &mayStart = {});

// "ombrivo --copia": a backup made without a window, for a timer of the
// system. It needs no display and runs beside a running copy of the program
// (the diaries' locks keep the two apart), in the program folder a normal
// start would choose. Prints one line naming the set and returns 0, or the
// cause on the error output and a failure status.
inline constexpr char BackupOption[] = "--copia";
bool IsBackupCommand(int argc, char *argv[]);
int RunBackupCommand(int argc, char *argv[]);
