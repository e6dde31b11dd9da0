#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

// The pictures of the user guide: every screen and dialog of the program,
// drawn by the program's own forms with sample diaries, so that the guide
// shows the screens as they are in this build.
namespace GuideScreens {

struct Pictures
{
    QMap<QString, QImage> screens; // by the name the guide's source uses
    QStringList problems;          // screens that could not be drawn, and why
};

// Needs a QApplication. Works in a folder of its own, never in the program
// folder, and opens no window on a real screen.
Pictures render();

} // namespace GuideScreens
