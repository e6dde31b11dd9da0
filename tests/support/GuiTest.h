#pragma once

// Shared set-up of the screen tests: every seam answers for the world (no
// real box, dialog, browser or clock), and each test gets a fresh program
// folder.

#include "Fixtures.h"

#include "app/Application.h"
#include "app/OpenURL.h"
#include "platform/Clock.h"
#include "platform/MessageDlg.h"
#include "platform/ModalDialog.h"

#include <QTest>
#include <optional>

namespace fixtures {

inline const QDate FixedToday{2024, 3, 5};

class GuiSeams
{
public:
    GuiSeams()
    {
        MessageDlg::setTestMode(true);
        ModalDialog::setTestHook([](QDialog &) {});
        TMisc::setRecordingForTesting(true);
        Clock::setFixedForTesting(FixedToday);
    }
    ~GuiSeams()
    {
        MessageDlg::setTestMode(false);
        ModalDialog::setTestHook({});
        TMisc::setRecordingForTesting(false);
        Clock::setFixedForTesting(QDate());
    }
    ProgramFolderFixture folder;
};

} // namespace fixtures

// Like QTEST_MAIN, with the program's own application object, so that the
// general error report is in force during the tests.
#define OMBRIVO_GUI_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        OmbrivoApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
