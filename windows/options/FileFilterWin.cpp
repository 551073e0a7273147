/*
 * Shows one file filter in a form and, on OK, writes the form back into the same object. The
 * dialog keeps a reference rather than a copy, so the filter must outlive it, and its fields stay
 * unchanged until OkClick. FormShow has to fill the controls first, since OkClick stores all of
 * them.
 */
#include "windows/options/FileFilterWin.h"

#include "platform/Text.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/FileEdit.h"
#include "windows/forms/ModalDialog.h"
#include "windows/options/OptionsControls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TFileFilterWin::TFileFilterWin(QWidget* owner, TFileFilter& filter)
    : TEditDialog(owner, QStringLiteral("Edit file filter")), filter_(filter)
{
    auto* form = new QFormLayout;
    Name = AddField(form, QStringLiteral("&Name"));
    Extensions = AddField(form, QStringLiteral("&Extensions"));
    Extensions->setToolTip(QStringLiteral("Enter a semicolon-separated list of extensions"));
    Directory = new TFileEdit(this, TFileEdit::Mode::Folder);
    Directory->setMinimumWidth(260);
    form->addRow(BuddyLabel(this, QStringLiteral("&Directory"), Directory), Directory);
    Body()->addLayout(form);
    auto* action = new QGroupBox(QStringLiteral("Action"), this);
    auto* actionLayout = new QVBoxLayout(action);
    Ignore = AddRadio(actionLayout, action, QStringLiteral("&Ignore"));
    Save = AddRadio(actionLayout, action, QStringLiteral("&Save"));
    Body()->addWidget(action);
    // Switching the choice fires toggled on both buttons, so SaveClick runs twice; it only reads
    // the current state, so the repeat changes nothing.
    connect(Ignore, &QRadioButton::toggled, this, &TFileFilterWin::SaveClick);
    connect(Save, &QRadioButton::toggled, this, &TFileFilterWin::SaveClick);
}

bool TFileFilterWin::Edit(QWidget* owner, TFileFilter& filter)
{
    return RunModal<TFileFilterWin>(owner, filter);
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
    // The list is lower-cased as a whole: "ZIP;Rar" is stored as "zip;rar".
    filter_.Extensions = AsciiLower(FieldBytes(*Extensions));
    // Stored even when Ignore is chosen and the field is disabled, so the folder is still there
    // after a later switch to Save.
    filter_.Directory = Directory->Bytes();
    filter_.Action = Ignore->isChecked() ? FileFilterIgnore : FileFilterSave;
    accept();
}
