#include "windows/options/EditAliasWin.h"

#include "windows/FieldText.h"
#include "windows/FormStorage.h"
#include "windows/options/OptionsControls.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* AliasPlaceholderHelp(QWidget* parent)
{
    auto* help = new QGroupBox(QStringLiteral("Command placeholders"), parent);
    auto* grid = new QGridLayout(help);
    grid->addWidget(new QLabel(QStringLiteral("%1, %2, ..."), help), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("=>    the Nth word of the arguments"), help), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%s"), help), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("=>    the unparsed arguments string"), help), 1, 1);
    grid->setColumnStretch(1, 1);
    return help;
}

TEditAliasWin::TEditAliasWin(QWidget* owner, TAlias* alias) : QDialog(owner), alias_(alias)
{
    setWindowTitle(QStringLiteral("Edit alias"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Alias = new QLineEdit(this);
    Command = new QLineEdit(this);
    Command->setMinimumWidth(300);
    form->addRow(BuddyLabel(this, QStringLiteral("&Alias"), Alias), Alias);
    form->addRow(BuddyLabel(this, QStringLiteral("&Command"), Command), Command);
    layout->addLayout(form);
    layout->addWidget(AliasPlaceholderHelp(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Ok->setDefault(true);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(Ok, &QPushButton::clicked, this, &TEditAliasWin::OkClick);
    connect(Cancel, &QPushButton::clicked, this, &TEditAliasWin::CancelClick);
    RestoreFormPlacement(*this, kFormName);
}

void TEditAliasWin::done(int code)
{
    SaveFormPlacement(*this, kFormName);
    QDialog::done(code);
}

void TEditAliasWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TEditAliasWin::FormShow()
{
    if (!alias_)
        return;
    ShowBytes(*Alias, alias_->Name);
    ShowBytes(*Command, alias_->Command);
}

void TEditAliasWin::OkClick()
{
    if (!alias_) {
        made_ = std::make_unique<TAlias>();
        alias_ = made_.get();
    }
    alias_->Name = FieldBytes(*Alias);
    alias_->Command = FieldBytes(*Command);
    accept();
}

void TEditAliasWin::CancelClick()
{
    reject();
}

void TEditAliasWin::reject()
{
    alias_ = nullptr;
    QDialog::reject();
}
