// Runs an edit dialog modally. It is made on the heap, because its owner
// may go while the dialog's own loop runs (and the dialog with it).
#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

// True when the dialog was accepted; the dialog is freed in any case.
template <typename Dialog, typename... Args>
bool RunModal(QWidget* owner, Args&&... args)
{
    const QPointer<Dialog> dialog = new Dialog(owner, std::forward<Args>(args)...);
    const int code = dialog->exec();
    if (!dialog)
        return false;
    delete dialog.data();
    return code == QDialog::Accepted;
}
