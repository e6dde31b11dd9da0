#pragma once

#include <QApplication>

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
    // buttons and dialogs, and the date and number formats.
    void prepare();

    // Loads Qt's Italian texts for standard buttons and dialogs.
    void loadItalianTranslations();
};
