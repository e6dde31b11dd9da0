#pragma once

#include <QApplication>

// The application object. Failures that no command catches reach notify(),
// which reports them in a message box with the description of the error:
// the program's general error report.
class OmbrivoApplication : public QApplication
{
    Q_OBJECT

public:
    OmbrivoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the general error report for an exception.
    static void reportError(const std::exception &error);

    // Loads Qt's Italian texts for standard buttons and dialogs.
    void loadItalianTranslations();
};
