/*
 * Joins a line edit and a browse button into one widget whose value is read and written as bytes
 * through the FieldText functions. A click on the button runs BrowseClick, which sets up a file
 * dialog from the mode and the current text, and hands an accepted choice to TakeChosen. That puts
 * the path into the edit, marks it as edited and emits Chosen.
 */
#include "windows/forms/FileEdit.h"

#include "windows/forms/FieldText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

TFileEdit::TFileEdit(QWidget* parent, Mode mode, QString filter, QString defaultSuffix)
    : QWidget(parent),
      mode_(mode),
      filter_(std::move(filter)),
      defaultSuffix_(std::move(defaultSuffix)),
      edit_(new QLineEdit(this)),
      button_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    button_->setText(QStringLiteral("..."));
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    // Focus given to the whole widget, for example by a label's buddy, lands in the line edit.
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &TFileEdit::BrowseClick);
}

void TFileEdit::ShowBytes(std::string_view bytes)
{
    ::ShowBytes(*edit_, bytes);
}

std::string TFileEdit::Bytes() const
{
    return FieldBytes(*edit_);
}

void TFileEdit::BrowseClick()
{
    const QPointer<TFileEdit> self(this);
    const QString start = edit_->text();
    // On the heap: the edit may go with its window while the dialog runs.
    const QPointer<QFileDialog> dialog = new QFileDialog(this, QString(), QFileInfo(start).path(), filter_);
    if (mode_ == Mode::Folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        // The constructor got the parent of the path: for "/a/b" that is "/a". A folder is to be
        // opened itself, so the directory is set again.
        dialog->setDirectory(start);
    } else {
        dialog->setAcceptMode(mode_ == Mode::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(mode_ == Mode::SaveFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog->setDefaultSuffix(defaultSuffix_);
        if (!start.isEmpty())
            dialog->selectFile(start);
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Both are gone if the window was destroyed during exec; no member may be touched after that.
    if (!self || !dialog)
        return;
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    if (accepted && !files.isEmpty())
        TakeChosen(files.front());
}

void TFileEdit::TakeChosen(const QString& path)
{
    QString text = path;
    if (mode_ == Mode::Folder && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    edit_->setText(text);
    // setText clears the modified flag; without this line Bytes would return the bytes last shown
    // instead of the chosen path.
    edit_->setModified(true);
    emit Chosen();
}
