#include "app/Application.h"

#include "platform/IoError.h"
#include "platform/MessageDlg.h"

#include <QLibraryInfo>
#include <QTranslator>

OmbrivoApplication::OmbrivoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
}

bool OmbrivoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportError(error);
    }
    return false;
}

void OmbrivoApplication::reportError(const std::exception &error)
{
    const auto *io = dynamic_cast<const IoError *>(&error);
    const QString text = io ? io->description() : QString::fromLocal8Bit(error.what());
    MessageDlg::error(text);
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
