// A server's channel list, filled from the replies to LIST: filters by
// name, topic and user count, sorting by any column, JOIN on a double-click
// and a new LIST on Refresh. The server window owns it.
#pragma once

#include "session/targets/ChanListTarget.h"
#include "windows/conversation/ChanListModel.h"

#include <QCursor>
#include <QWidget>

#include <string_view>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TServerWin;

class TChanListWin : public QWidget, public ChanListTarget {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "ChanListWin";
    static constexpr std::string_view kColumnsKey = "Forms\\ChanListWin\\ChannelList";

    // A top-level window of the server window's, hidden until a listing begins.
    explicit TChanListWin(TServerWin& server);
    ~TChanListWin() override;

    // The replies: shown, disabled and waiting from the first; filled at the end.
    void BeginList() override;
    void AddEntry(std::string_view channel, std::int64_t users, std::string_view topic) override;
    void EndList() override;
    void Clear();

    void FilterClick();
    void ListColumnClick(int column);
    // JOIN of the current row's channel.
    void ListDblClick();
    void RefreshClick();

    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }
    ChanListModel& Model() const { return *model_; }
    QTableView* List() const { return list_; }
    QLineEdit* ChanName() const { return chanName_; }
    QLineEdit* Topic() const { return topic_; }
    QSpinBox* MinUsers() const { return minUsers_; }
    QSpinBox* MaxUsers() const { return maxUsers_; }
    QPushButton* RefreshButton() const { return refresh_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SaveLayout() const;

    TServerWin& server_;
    ChanListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QLineEdit* chanName_ = nullptr;
    QLineEdit* topic_ = nullptr;
    QSpinBox* minUsers_ = nullptr;
    QSpinBox* maxUsers_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* filter_ = nullptr;
    int sortColumn_ = ColumnChannel;
    bool ascending_ = true;
    // While a listing runs: the cursor the window had before it.
    bool listing_ = false;
    bool hadCursor_ = false;
    QCursor savedCursor_;
};
