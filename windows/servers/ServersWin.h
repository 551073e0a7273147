// The servers dialog: the server tree with a page of settings for the
// selected node. It edits a working copy of the tree made at each showing;
// "Close" commits it (inherited groups copied down, the tree saved),
// "Connect" opens a server window on the node, "Switch server" points the
// active connection at it. Made once at start-up, its controls at the
// first showing; closing only hides it.
#pragma once

#include "settings/Server.h"
#include "settings/ServerTreeView.h"

#include "windows/forms/ModelessDialog.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFileEdit;
class TMainWin;

// A part, quit, finger or away message: a fixed text or a random line.
struct ServerMessageControls {
    QRadioButton* fixed = nullptr;
    QLineEdit* text = nullptr;
    QRadioButton* random = nullptr;
    TFileEdit* file = nullptr;
};

enum ServerMessage : int { MsgPart = 0, MsgQuit = 1, MsgFinger = 2, MsgAway = 3 };

struct ServerPageControls {
    QLineEdit* descr = nullptr;
    QLineEdit* host = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* password = nullptr;
    QCheckBox* userInherit = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* realname = nullptr;
    QLineEdit* nicks = nullptr;
    QCheckBox* inheritConnection = nullptr;
    QCheckBox* autoConnect = nullptr;
    QCheckBox* showMotd = nullptr;
    QCheckBox* invisible = nullptr;
    QCheckBox* wallops = nullptr;
    QRadioButton* connectRetry = nullptr;
    QSpinBox* retryDelay = nullptr;
    QRadioButton* connectNext = nullptr;
    QRadioButton* doNothing = nullptr;
    QCheckBox* inheritOnConnect = nullptr;
    QPlainTextEdit* channels = nullptr;
    QPlainTextEdit* commands = nullptr;
    QCheckBox* inheritMessages = nullptr;
    std::array<ServerMessageControls, 4> messages{};
    QCheckBox* awayChangeNick = nullptr;
    QLineEdit* awayNick = nullptr;
    QCheckBox* inheritEvents = nullptr;
    std::array<QComboBox*, kEventDisplayCount> events{};
};

class TServersWin : public TModelessDialog, private ServerTreeView {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "ServersWin";

    // Reads the stored tree over the root defaults. The frame outlives the
    // dialog.
    explicit TServersWin(TMainWin& frame, QWidget* parent = nullptr);
    ~TServersWin() override;

    // Makes the controls before the first showing.
    void setVisible(bool visible) override;

    // The session host of the active server window, or empty; told after
    // the dialog is shown. A host refills the page from the selected node.
    void SetActiveServer(std::string_view host);
    const std::string& ActiveServer() const { return activeHost_; }

    // The tree as last committed.
    const TServer& CommittedTree() const { return *committed_; }

    // The buttons' and the tree's handlers, and the controls (null until
    // the first showing).
    void OkClick();
    void CancelClick();
    void ConnectClick();
    void SwitchClick();
    void ServerAddClick();
    void ServerCloneClick();
    void ServerDeleteClick();
    // With a host: the same as Connect.
    void ServerTreeDblClick();

    QTreeWidget* Tree() const { return tree_; }
    QTabWidget* Pages() const { return pages_; }
    const ServerPageControls& Page() const { return page_; }
    QPushButton* CloneButton() const { return clone_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* CloseButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ConnectButton() const { return connect_; }
    QPushButton* SwitchButton() const { return switch_; }
    // The working node of a tree item; null once a commit took it.
    static TServer* NodeOf(QTreeWidgetItem* item);

private:
    // The view's side of TServer::AddToTree.
    Item AddItem(Item parent, std::unique_ptr<TServer> node) override;
    void Expand(Item item) override;

    void BuildControls();
    void BuildTreePanel();
    void BuildPages();
    void KeepTabsInView();
    QWidget* BuildDetailsPage();
    QWidget* BuildUserPage();
    QWidget* BuildConnectionPage();
    QWidget* BuildOnConnectPage();
    QWidget* BuildMessagesPage();
    QWidget* BuildEventsPage();
    void BuildButtons();

    void FormShow() override;
    void ServerTreeChange(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void FillPage(const TServer& node);
    void Store(TServer& node) const;
    void ApplyInheritRules();
    void EvaluateConnect(const std::string& host);
    void UpdateRootState(QTreeWidgetItem* item);
    void ServerDescrChange();
    void ServerHostChange();
    void SortSiblings(QTreeWidgetItem* item);
    void SelectQuietly(QTreeWidgetItem* item);
    // Commits the working tree; false when there is none to commit.
    bool Commit();
    std::unique_ptr<TServer> Rebuild(QTreeWidgetItem* item);

    void ServerUserInheritClick();
    void InheritConnectionClick();
    void InheritOnConnectClick();
    void InheritMessagesClick();
    void MessageChoiceClick(int message);
    void MsgsAwayChangeNickClick();
    void InheritEventsClick();

    TMainWin& frame_;
    std::unique_ptr<TServer> committed_;
    std::string activeHost_;
    // Set while the tree changes under the dialog's own hand.
    bool quiet_ = false;

    QTreeWidget* tree_ = nullptr;
    QTabWidget* pages_ = nullptr;
    ServerPageControls page_;
    QPushButton* add_ = nullptr;
    QPushButton* clone_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* switch_ = nullptr;
};
