#pragma once

#include <QString>

#include <optional>

// One running copy of the program per program folder. A second start for
// the same folder (a double click on the menu entry while the program is
// open) brings the running copy to the front and ends, so that one copy
// alone works on the folder's diaries. Copies of the program in two
// folders (two portable folders) have nothing in common and run side by
// side.
//
// The running copy's mark is a lock file in the folder itself, which every
// session of the account and every path to the folder (a link, a bind
// mount) sees; it goes when the copy ends, and one left by a copy that
// crashed is taken over by the next start (its process is gone). A local
// socket, named after the folder and the account, serves only to hand a
// start over within one session: the running copy answers a request with a
// short reply once its window is up, and a start ends only after reading
// it. A lock held with nobody answering (a copy in another session, whose
// socket this one cannot see, or a copy that is stuck) is said to the user,
// never passed over in silence.
namespace SingleInstance {

// The lock file's name in the program folder.
inline constexpr char LockFileName[] = ".ombrivo.lock";

// At start-up, once the program folder is chosen and before any window
// shows. Nothing when this copy is to run: it then holds the folder until
// the application object ends, and answers later starts. Otherwise the
// status this start ends with: success when the running copy took the
// start over, failure once a message box has said why this start cannot
// run. A start with no other copy about never waits.
std::optional<int> claim(const QString &folder);

// The local socket's name for a folder and an account (the user id), the
// same for every spelling of the folder (links, "..").
QString serverName(const QString &folder, const QString &account);

// The full name of this account's socket for `folder`: in the user's
// runtime folder, or else in a folder of the user's own under the temporary
// folder, either used only when it is a real folder of this account that
// nobody else can enter. Empty when neither is: the copy then runs without
// a socket, its lock file still keeping a second copy out.
QString serverName(const QString &folder);

// The running copy brings its front window to the front: the modal dialog
// open over the screen, else the active window, else the screen shown.
// When the environment sets OMBRIVO_REPORT_FRONT_WINDOW (tests of two real
// processes only: nothing else can see which window came up), it then
// writes "front window: " and that window's object name as one line on its
// standard output.
void bringFrontWindowUp();

} // namespace SingleInstance
