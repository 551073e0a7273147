#include "windows/options/FileFilterWin.h"

#include "platform/Text.h"
#include "windows/FieldText.h"
#include "windows/FileEdit.h"
#include "windows/ModalDialog.h"
#include "windows/options/OptionsControls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFileFilterWin::TFileFilterWin(QWidget* owner, TFileFilter& filter) : QDialog(owner), filter_(filter)
{
    setWindowTitle(QStringLiteral("Edit file filter"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QFormLayout;
    Name = new QLineEdit(this);
    Extensions = new QLineEdit(this);
    Extensions->setToolTip(QStringLiteral("Enter a semicolon-separated list of extensions"));
    Directory = new TFileEdit(this, TFileEdit::Mode::Folder);
    Directory->setMinimumWidth(260);
    form->addRow(BuddyLabel(this, QStringLiteral("&Name"), Name), Name);
    form->addRow(BuddyLabel(this, QStringLiteral("&Extensions"), Extensions), Extensions);
    form->addRow(BuddyLabel(this, QStringLiteral("&Directory"), Directory), Directory);
    layout->addLayout(form);
    auto* action = new QGroupBox(QStringLiteral("Action"), this);
    auto* actionLayout = new QVBoxLayout(action);
    Ignore = AddRadio(actionLayout, action, QStringLiteral("&Ignore"));
    Save = AddRadio(actionLayout, action, QStringLiteral("&Save"));
    layout->addWidget(action);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Ok->setDefault(true);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(Ignore, &QRadioButton::toggled, this, &TFileFilterWin::SaveClick);
    connect(Save, &QRadioButton::toggled, this, &TFileFilterWin::SaveClick);
    connect(Ok, &QPushButton::clicked, this, &TFileFilterWin::OkClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFileFilterWin::Edit(QWidget* owner, TFileFilter& filter)
{
    return RunModal<TFileFilterWin>(owner, filter);
}

void TFileFilterWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TFileFilterWin::FormShow()
{
    ShowBytes(*Name, filter_.Name);
    ShowBytes(*Extensions, filter_.Extensions);
    Directory->ShowBytes(filter_.Directory);
    (filter_.Action == FileFilterIgnore ? Ignore : Save)->setChecked(true);
    SaveClick();
}

void TFileFilterWin::SaveClick()
{
    Directory->setEnabled(Save->isChecked());
}

void TFileFilterWin::OkClick()
{
    filter_.Name = FieldBytes(*Name);
    filter_.Extensions = AsciiLower(FieldBytes(*Extensions));
    filter_.Directory = Directory->Bytes();
    filter_.Action = Ignore->isChecked() ? FileFilterIgnore : FileFilterSave;
    accept();
}
