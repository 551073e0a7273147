/*
 * Stacks a body for the subclass's fields over the button row and calls the subclass back:
 * FormShow at the first show event, OkClick at each click of OK.
 */
#include "windows/forms/EditDialog.h"

#include "windows/forms/DialogButtons.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditDialog::TEditDialog(QWidget* owner, const QString& caption) : QDialog(owner), body_(new QVBoxLayout)
{
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    // The dialog follows its layout's size hint, so fields a subclass adds later still enlarge it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(body_);
    const DialogButtons buttons = AddOkCancel(*this, *layout);
    Ok = buttons.ok;
    Cancel = buttons.cancel;
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
}

QLineEdit* TEditDialog::AddField(QFormLayout* form, const QString& label)
{
    auto* edit = new QLineEdit(this);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

void TEditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    // Set before FormShow, so that a show event arriving during the filling does not fill again.
    shown_ = true;
    FormShow();
}
