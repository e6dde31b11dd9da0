#include "platform/ModalDialog.h"

#include <QDialog>
#include <memory>

namespace {
ModalDialog::Hook &testHook()
{
    static ModalDialog::Hook hook;
    return hook;
}
} // namespace

namespace ModalDialog {

int open(QDialog *dialog)
{
    std::unique_ptr<QDialog> owned(dialog);
    if (!testHook())
        return dialog->exec();
    dialog->setModal(true);
    dialog->show();
    testHook()(*dialog);
    if (dialog->isVisible())
        dialog->reject();
    return dialog->result();
}

void setTestHook(Hook hook)
{
    testHook() = std::move(hook);
}

} // namespace ModalDialog
