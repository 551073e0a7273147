// "URL Catcher": the caught links. Its rows point at the catcher's live
// records; deleting a row deletes its record. Links open through the
// preferences' one way, and drag out as links.
#pragma once

#include "lists/URLCatcher.h"
#include "windows/forms/EditDialog.h"

#include "windows/forms/ModelessDialog.h"
#include <QPointer>

#include <string_view>

class QMimeData;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;

class TURLCatcherWin : public TModelessDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "URLCatcherWin";
    static constexpr std::string_view kColumnsKey = "Forms\\URLCatcherWin\\List";

    // The catcher outlives the window.
    TURLCatcherWin(QWidget* owner, TURLCatcher& catcher);
    ~TURLCatcherWin() override;

    void FormShow() override;
    void ListClick();
    void DeleteClick();
    void ClearClick();
    void LaunchClick();
    void AddClick();
    void EditClick();
    QTreeWidgetItem* AddRow(TURL& record);

    static TURL* RecordOf(QTreeWidgetItem* row);
    // The row of a listed record, or none.
    QTreeWidgetItem* RowOf(const TURL* record) const;
    // What a dragged row carries: the address as a link and as text, and
    // the address with its description for browsers.
    static QMimeData* DragData(const TURL& record);

    QTreeWidget* List;
    QPushButton* Add;
    QPushButton* Edit;
    QPushButton* Delete;
    QPushButton* Launch;
    QPushButton* Clear;
    QPushButton* CloseButton;

protected:
    // Clears the global pointer.
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRow(QTreeWidgetItem* row) const;
    QTreeWidgetItem* SelectedRow() const;
    void StartDrag();

    TURLCatcher& catcher_;
    bool dragging_ = false;
};

// "Edit URL": the modal dialog of one caught link.
class TURLWin : public TEditDialog {
    Q_OBJECT

public:
    TURLWin(QWidget* owner, TURL& record);

    static bool Edit(QWidget* owner, TURL& record);

    void FormShow() override;
    void OkClick() override;

    QLineEdit* Address;
    QLineEdit* Description;
    QLineEdit* User;

private:
    TURL& record_;
};

// The open URL catcher window, or null.
extern QPointer<TURLCatcherWin> URLCatcherWin;
