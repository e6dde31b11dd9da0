#include "app/Application.h"

#include "platform/ErrorReport.h"
#include "platform/FormatSettings.h"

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
