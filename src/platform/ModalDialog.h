#pragma once

#include <functional>

class QDialog;

// Opens a dialog created by the caller (owned by the calling screen): shows
// it modally, waits until it closes, then destroys it. Returns the dialog's
// result code.
//
// In tests a hook receives the live, visible dialog instead of a modal loop;
// the dialog is closed and destroyed when the hook returns.
namespace ModalDialog {

int open(QDialog *dialog);

using Hook = std::function<void(QDialog &)>;
void setTestHook(Hook hook); // an empty hook restores the modal loop

} // namespace ModalDialog
