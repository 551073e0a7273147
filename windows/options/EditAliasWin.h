// "Edit alias": the modal dialog that makes or edits one command alias.
#pragma once

#include "lists/AliasesMgr.h"

#include "windows/forms/EditDialog.h"

#include <memory>
#include <string_view>

class QLineEdit;
class QPushButton;

class TEditAliasWin : public TEditDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "EditAliasWin";

    // Null: a new alias is made on OK.
    TEditAliasWin(QWidget* owner, TAlias* alias);

    void FormShow() override;
    // Name and command exactly as typed; empty ones are taken too.
    void OkClick() override;
    // Forgets the alias; it is not freed.
    void CancelClick();
    // After the dialog closed: the given alias (changed after OK), the new
    // one after OK in add mode, null after Cancel.
    TAlias* GetAlias() const { return alias_; }
    // The alias made in add mode, for its new owner.
    std::unique_ptr<TAlias> TakeMade() { return std::move(made_); }

    QLineEdit* Alias;
    QLineEdit* Command;

    // Escape and the close box cancel too.
    void reject() override;

protected:
    void done(int code) override;

private:
    TAlias* alias_;
    std::unique_ptr<TAlias> made_;
};

// The placeholder help that the dialog and the aliases page show.
QWidget* AliasPlaceholderHelp(QWidget* parent);
