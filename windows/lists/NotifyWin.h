// "Notifications": the notify list with each nick's online state. Its rows
// are the list while the window is open: every change and the closing
// write them back.
#pragma once

#include "lists/NotifyMgr.h"
#include "windows/forms/EditDialog.h"

#include "windows/forms/ModelessDialog.h"
#include <QPointer>

#include <memory>
#include <string_view>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TNotifyWin : public TModelessDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "NotifyWin";
    static constexpr std::string_view kColumnsKey = "Forms\\NotifyWin\\List";

    explicit TNotifyWin(QWidget* owner);
    ~TNotifyWin() override;

    void FormShow() override;
    void ListClick();
    // The rows, in the order shown, into the notify list; then saves.
    void WriteBack();
    void AddClick();
    void EditClick();
    void DeleteClick();
    // Every row of the entry's nick takes its online state.
    void UpdateRow(const TNotify& entry);

    static TNotify* EntryOf(QTreeWidgetItem* row);

    QTreeWidget* List;
    QPushButton* Add;
    QPushButton* Edit;
    QPushButton* Delete;
    QPushButton* CloseButton;

protected:
    // Clears the global pointer and writes the rows back.
    void FormClose() override;

private:
    QTreeWidgetItem* AddRow(std::unique_ptr<TNotify> entry);
    void SortRows();

};

// "Edit notification": the modal dialog of one watched nick.
class TEditNotifyWin : public TEditDialog {
    Q_OBJECT

public:
    TEditNotifyWin(QWidget* owner, TNotify& entry);

    // Edits the entry modally; true after OK.
    static bool Edit(QWidget* owner, TNotify& entry);

    void FormShow() override;
    // An all-blank nick cancels; any other is stored as typed.
    void OkClick() override;

    QLineEdit* Nick;

private:
    TNotify& entry_;
};

// The open notify window, or null.
extern QPointer<TNotifyWin> NotifyWin;
