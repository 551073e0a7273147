// The window of a private conversation with one peer on one connection,
// which also carries a DCC chat with that peer. It owns the conversation
// (QuerySession, which holds the chat) and views it.
#pragma once

#include "lists/DblClickHost.h"
#include "lists/FilterWindow.h"
#include "session/query/QueryView.h"
#include "settings/Logger.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/ConversationWin.h"

#include <QPointer>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

struct TIRCSession;

class QAction;
class QMenu;
class QToolBar;
class QuerySession;
class TIRCEdit;
class TIRCList;
class TMainWin;
class TServerWin;

class TQueryWin : public TConversationWin, public QueryView, private DblClickHost, private FilterHost {
    Q_OBJECT

public:
    // The server window outlives the window.
    TQueryWin(TServerWin& server, std::string_view nick);
    ~TQueryWin() override;

    QuerySession& Session() const { return *session_; }
    TIRCList* View() const { return view_; }
    // The controls are made at the first show or the first of these.
    TIRCEdit* Input();
    QToolBar* ToolBar();
    QAction* DccChatButton();
    QAction* LogButton();
    QAction* VideoChatButton();
    // Made when first asked for or shown.
    QMenu* Popup();
    MySpeedButton* WindowButton() const { return button_; }
    Logger& Log() { return log_; }

    // TFrameChild.
    WindowBarKind BarKind() const override { return WindowBarKind::Query; }
    TServerWin* ServerWindow() const override { return &server_; }
    ScriptWindow ScriptTarget() const override;
    void FormActivate() override;
    void ApplySettings() override;

    // The add-message operation, for the frame and the session alike; unless
    // noSound a message, chat line or action plays the query sound.
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override;
    std::string SourceLabel() const override { return "Query"; }
    ConversationTarget* Target() override;

    // QueryView.
    void PeerChanged() override;
    void DccButtonChanged(bool down) override;
    void ClearView() override;
    void CloseRequested() override;
    // Restored when minimised.
    void ActivateRequested() override;

    void ApplyFonts();
    // Its button, the log, the script event; once.
    void Open() override;

    // The buttons and menu items, on the peer.
    void WhoisClick();
    void DnsClick();
    void IgnoreClick();
    void DCCChatClick();
    void DccSendClick();
    // "VERSION", "FINGER", "PING", "TIME", "USERINFO" or "CLIENTINFO".
    void CtcpClick(std::string_view request);
    void AddToNotifyClick();
    void VideoChatClick();
    void LogButtonClick();
    void ViewDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The tool bar and the input line: only a window that is seen needs them.
    void BuildControls();
    void BuildToolBar();
    void BuildInput();
    void BuildPopup();
    void SetLogging(bool on);
    void FormClose();
    void UpdateCaption();
    std::string Peer() const;
    // Each file to the DCC send path, to the peer.
    void SendFiles(const QStringList& files);

    // DblClickHost.
    void RunCommand(const std::string& line) override;
    void OpenQuery(const std::string& nick) override;
    void OpenChannelProperties() override {}
    // FilterHost.
    void ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind) override;
    void FlashApp() override;

    TServerWin& server_;
    TMainWin& frame_;
    QuerySession* session_ = nullptr;  // a child: freed with the window
    std::string caption_;              // bytes, as shown
    Logger log_;

    QToolBar* toolBar_ = nullptr;
    QAction* dccChatButton_ = nullptr;
    QAction* logButton_ = nullptr;
    QAction* videoChatSeparator_ = nullptr;
    QAction* videoChatButton_ = nullptr;
    TIRCList* view_ = nullptr;
    QWidget* panelBottom_ = nullptr;
    TIRCEdit* input_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* searchAction_ = nullptr;
    QPointer<MySpeedButton> button_;
    bool opened_ = false;
    bool shown_ = false;
    bool dccChatDown_ = false;
};

// The nick's query window on the server's connection (DCC chats included),
// made when there is none, brought to the front; null when none is made.
TQueryWin* OpenQueryWindow(TServerWin& server, std::string_view nick);
