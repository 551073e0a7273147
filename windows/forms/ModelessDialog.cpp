/*
 * Ties the subclass's FormShow and FormClose to QDialog's show event and done, with a flag that
 * lets one filling happen between two closings.
 */
#include "windows/forms/ModelessDialog.h"

#include "windows/forms/FormStorage.h"

TModelessDialog::TModelessDialog(QWidget* owner, const QString& caption, std::string_view formName, bool freeOnClose)
    : QDialog(owner), formName_(formName)
{
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, freeOnClose);
    setModal(false);
}

void TModelessDialog::RestorePlacement()
{
    RestoreFormPlacement(*this, formName_);
}

void TModelessDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TModelessDialog::done(int code)
{
    shown_ = false;
    FormClose();
    // The placement is taken before QDialog::done, which hides the window and, with
    // WA_DeleteOnClose, leads to its deletion.
    SaveFormPlacement(*this, formName_);
    QDialog::done(code);
}
