#include "windows/conversation/SendFileDialog.h"

#include <QFileDialog>
#include <QPointer>

namespace {

// The dialog's groups; "*" stands for every file.
const char* const kSendFilter =
    "All files (*);;Images (*.gif *.jpg *.tif *.bmp *.png *.jpeg);;Movies (*.mpg *.mpeg *.avi *.qt *.mov);;"
    "Archives (*.zip *.tar *.gz *.rar *.ace);;Programs (*.exe *.dll)";

}  // namespace

std::optional<QStringList> ChooseFilesToSend(QWidget* owner)
{
    // On the heap: freed with its owner, the dialog must not be a stack object.
    const QPointer<QWidget> ownerAlive(owner);
    const QPointer<QFileDialog> dialog = new QFileDialog(owner, QString(), QString(), QString::fromLatin1(kSendFilter));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog || (owner && !ownerAlive))
        return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    delete dialog.data();
    if (!accepted)
        return std::nullopt;
    return files;
}
