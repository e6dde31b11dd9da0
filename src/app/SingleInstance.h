#pragma once

#include <QString>

// One running copy of the program per program folder. A second start for
// the same folder (a double click on the menu entry while the program is
// open) brings the running copy to the front and ends, so that one copy
// alone works on the folder's diaries. Copies of the program in two
// folders (two portable folders) have nothing in common and run side by
// side.
//
// The running copy listens on a local socket named after its folder and
// its user; a later start reaches it there. A copy that ended without
// closing (a crash) leaves its socket behind: nobody answers on it, so it
// is removed and taken over at once, never waited on.
namespace SingleInstance {

// At start-up, once the program folder is chosen and before any window
// shows. When a copy already runs for `folder`, hands the start over to it
// and returns false: this start ends, successfully. Otherwise this copy
// becomes the one that later starts reach, until the application object
// ends, and returns true. Never throws: when the socket cannot be made,
// the copy simply runs.
bool claim(const QString &folder);

// The local socket's name for a folder, the same for every spelling of the
// folder (links, "..") and for this user only.
QString serverName(const QString &folder);

// The running copy brings its front window to the front: the modal dialog
// open over the screen, else the active window, else the screen shown.
// When the environment sets OMBRIVO_REPORT_FRONT_WINDOW (tests of two real
// processes only: nothing else can see which window came up), it then
// writes "front window: " and that window's object name as one line on its
// standard output.
void bringFrontWindowUp();

} // namespace SingleInstance
