/*
 * Builds the alias form and moves its two texts between the fields and a TAlias. FormShow loads
 * the alias, OkClick writes it back, and reject drops the pointer, so GetAlias tells the caller
 * after closing whether there is a result. In add mode no alias exists until OK creates one.
 */
#include "windows/options/EditAliasWin.h"

#include "windows/forms/FieldText.h"
#include "windows/forms/FormStorage.h"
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

TEditAliasWin::TEditAliasWin(QWidget* owner, TAlias* alias)
    : TEditDialog(owner, QStringLiteral("Edit alias")), alias_(alias)
{
    auto* form = new QFormLayout;
    Alias = AddField(form, QStringLiteral("&Alias"));
    Command = AddField(form, QStringLiteral("&Command"));
    Command->setMinimumWidth(300);
    Body()->addLayout(form);
    Body()->addWidget(AliasPlaceholderHelp(this));
    RestoreFormPlacement(*this, kFormName);
}

// QDialog's accept and reject both end here, so the window placement is saved after OK as well as
// after Cancel.
void TEditAliasWin::done(int code)
{
    SaveFormPlacement(*this, kFormName);
    QDialog::done(code);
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
    // Add mode: made_ owns the new alias and alias_ only points at it, so the writes below serve
    // both modes.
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
    // Cleared before the base call closes the dialog, so GetAlias already yields null when the
    // caller looks.
    alias_ = nullptr;
    QDialog::reject();
}
