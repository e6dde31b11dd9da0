/*
 * Runs a dialog through exec() or, while a hook is set, through that hook.
 */
#include "platform/ModalDialog.h"

#include <QDialog>

namespace {
ModalDialog::Hook &testHook()
{
    static ModalDialog::Hook hook;
    return hook;
}
} // namespace

namespace ModalDialog {

int open(QDialog &dialog)
{
    if (!testHook())
        return dialog.exec();
    dialog.setModal(true);
    dialog.show();
    testHook()(dialog);
    // A dialog the hook left open is rejected; one it accepted keeps its result.
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

void setStandIn(Hook hook)
{
    testHook() = std::move(hook);
}

} // namespace ModalDialog
