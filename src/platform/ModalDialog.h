#pragma once

#include <functional>

class QDialog;

// Every window other than the six long-lived screens opens through here.
// The caller owns the dialog, usually on its own stack, so that it can read
// the dialog's results after open() returns and the dialog goes when the
// caller's block ends:
//
//     TfrmTrovaPagina search(ArchivePath(), this);
//     ModalDialog::open(search);
//     for (const auto &[number, record] : search.RecalledPages()) ...
//
// open() shows the dialog modally and returns its result code when it
// closes. In tests a hook receives the live, visible dialog instead of a
// modal loop, drives it, and the dialog is closed when the hook returns.
namespace ModalDialog {

int open(QDialog &dialog);

using Hook = std::function<void(QDialog &)>;
void setStandIn(Hook hook); // an empty hook restores the modal loop

} // namespace ModalDialog
