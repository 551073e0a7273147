// "Edit alias": the modal dialog that makes or edits one command alias.
#pragma once

#include "lists/AliasesMgr.h"

#include <QDialog>

#include <memory>
#include <string_view>

class QLineEdit;
class QPushButton;

class TEditAliasWin : public QDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "EditAliasWin";

    // Null: a new alias is made on OK.
    TEditAliasWin(QWidget* owner, TAlias* alias);

    void FormShow();
    // Name and command exactly as typed; empty ones are taken too.
    void OkClick();
    // Forgets the alias; it is not freed.
    void CancelClick();
    // After the dialog closed: the given alias (changed after OK), the new
    // one after OK in add mode, null after Cancel.
    TAlias* GetAlias() const { return alias_; }
    // The alias made in add mode, for its new owner.
    std::unique_ptr<TAlias> TakeMade() { return std::move(made_); }

    QLineEdit* Alias;
    QLineEdit* Command;
    QPushButton* Ok;
    QPushButton* Cancel;

    // Escape and the close box cancel too.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int code) override;

private:
    TAlias* alias_;
    std::unique_ptr<TAlias> made_;
    bool shown_ = false;
};

// The placeholder help that the dialog and the aliases page show.
QWidget* AliasPlaceholderHelp(QWidget* parent);
