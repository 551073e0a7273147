/*
 * Builds the frame of a small dialog: a body layout for the form's own fields above a row with OK
 * and Cancel.
 */
#include "windows/EditDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditDialog::TEditDialog(QWidget* owner, const QString& caption) : QDialog(owner), body_(new QVBoxLayout)
{
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    // The dialog follows the size its contents ask for, also when fields are added later, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(body_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Ok->setDefault(true);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    // OK does not close the dialog by itself; that is left to OkClick.
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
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
    // Qt sends a show event each time the dialog is shown again; FormShow runs for the first one
    // only.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}
