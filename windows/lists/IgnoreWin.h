// "Ignore list": the window of the ignore entries. Its rows hold copies;
// OK writes them back, any other way of closing drops the changes.
#pragma once

#include "lists/IgnoreMgr.h"

#include "windows/forms/ModelessDialog.h"
#include <QPointer>

#include <array>
#include <memory>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TIgnoreWin : public TModelessDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "IgnoreWin";
    static constexpr std::size_t kEventBoxCount = 10;

    explicit TIgnoreWin(QWidget* owner);
    ~TIgnoreWin() override;

    void FormShow() override;
    void ListClick();
    // An edit by the user renames the selected row.
    void MaskEdited();
    void ExcludeClick();
    void StoreEvents(TIgnore& entry) const;
    void AddClick();
    void RemoveClick();
    // Closes the window first, so the entries written back are not shown
    // in it again.
    void OkClick();
    void CancelClick();
    QTreeWidgetItem* AddRow(std::unique_ptr<TIgnore> entry);

    static TIgnore* EntryOf(QTreeWidgetItem* row);

    QLineEdit* Mask;
    QPushButton* Add;
    QPushButton* Remove;
    QCheckBox* Exclude;
    // Channel, Private, Notices, CTCP, Invite, DCCFiles, DCCChat, Actions,
    // Page and Codes.
    std::array<QCheckBox*, kEventBoxCount> Events{};
    QCheckBox* Enabled;
    QTreeWidget* List;
    QPushButton* Ok;
    QPushButton* Cancel;

protected:
    // Clears the global pointer.
    void FormClose() override;

private:
    QTreeWidgetItem* SelectedRow() const;
    std::uint32_t BoxEvents() const;

    // Set while ListClick fills the controls.
    bool loading_ = false;
};

// The open ignore window, or null.
extern QPointer<TIgnoreWin> IgnoreWin;
