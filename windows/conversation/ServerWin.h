// The window of one server connection: its message view and input line,
// the print paths into the connection's windows, and the window host that
// makes the connection's channel and query windows. It owns the connection
// and shows the connection's effects (SessionSink).
#pragma once

#include "lists/FilterWindow.h"
#include "platform/GoneSweep.h"
#include "session/SessionSink.h"
#include "session/targets/WindowHost.h"
#include "settings/Logger.h"
#include "windows/FrameChild.h"
#include "windows/conversation/ConversationWin.h"
#include "windows/conversation/TypingHandOver.h"
#include "windows/view/ServerLineSink.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ChannelTarget;
class QueryTarget;
class TServer;

class ConnectionContext;
class MySpeedButton;
class QAction;
class QMenu;
class QWidget;
class TChanListWin;
class TIRCEdit;
class TIRCList;
class ServerConnection;
class TMainWin;

class TServerWin : public TFrameChild,
                   public SessionSink,
                   public ServerLineSink,
                   public WindowHost,
                   private FilterHost {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "ServerWin";

    // The frame outlives the window.
    TServerWin(TMainWin& frame, const TServer& settings);
    // Clears the current window, quits, frees the channel and query
    // windows, then the connection.
    ~TServerWin() override;

    // What the windows see of the connection.
    ConnectionContext& Connection();
    const ConnectionContext& Connection() const;
    // The connection itself, for what only its owner does: connect, quit,
    // change its settings, hand it received lines.
    ServerConnection& Link() { return *connection_; }
    // The server window that owns the connection; null for one without
    // (the connections of tests and benchmarks).
    static TServerWin* Of(ConnectionContext& connection);
    TMainWin& Frame() { return frame_; }
    TIRCList* View() const { return view_; }
    TIRCEdit* Input() const { return input_; }
    MySpeedButton* WindowButton() const { return button_; }
    Logger& Log() { return log_; }
    QAction* LogAction() const { return logAction_; }

    // TFrameChild.
    WindowBarKind BarKind() const override { return WindowBarKind::Server; }
    TServerWin* ServerWindow() const override { return const_cast<TServerWin*>(this); }
    ScriptWindow ScriptTarget() const override;
    void FormActivate() override;
    void ApplySettings() override;

    // The connection's current window: this window, one of its
    // conversation windows, or none; a window that has gone counts as none.
    void SetCurrentWindow(TFrameChild* window);
    TFrameChild* CurrentWindow() const { return current_; }

    // Shows a channel or query window of this connection in the frame; it
    // is freed with this window at the latest. Behind: waiting under the
    // current child, without the focus (a window someone else opened).
    void AdoptConversation(TConversationWin* window, bool behind = false);
    std::vector<TConversationWin*> Conversations() const;

    // The print paths.
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override;
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override;

    // The rest of what the connection asks of its window.
    void AddViewRow(std::string_view text, TIRCEvent kind) override;
    void SetInputText(std::string_view text) override;
    void SetCaptions(std::string_view caption, std::string_view buttonCaption) override;
    void RawLine(std::string_view line) override;
    void MarkChannelsParted() override;
    bool CurrentIsServerWindow() const override;
    void CloseChannelWindows() override;
    void ClearChannelList() override;
    void UpdateStatusPanels() override;
    void ShowFavourites(std::string_view serverHost) override;
    void PlaySound(SoundEvent slot) override;
    void RequestAttention() override;
    void LookupHost(std::string_view host) override;
    void OpenServerWindow(const TServer& settings) override;
    void DccSendFiles(std::string_view nick, std::string_view file) override;
    void ClearView() override;
    // Made on the first listing; owned by this window.
    ChanListTarget* ChannelListWindow() override;
    void BringForward(ConversationTarget& window) override;
    void JoinRefused(std::string_view channel) override;
    TChanListWin* ChannelList() const;

    // The window host: channel and query windows from their factories.
    ChannelTarget* CreateChannel(ConnectionContext& connection, std::string_view channel) override;
    QueryTarget* CreateQuery(ConnectionContext& connection, std::string_view nick) override;

    // The view's line sink.
    void QueueLine(const std::string& line) override;

    // The input line's handlers: a "/" line (without its "/") and text.
    void InputCommand(const std::string& text);
    void InputText(const std::string& text);
    // A command line without "/", as the menus and double-click actions run it.
    void RunCommand(std::string_view line);

    void ApplyFonts();
    void LogMenuClick();
    void ViewDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // At most this many passes a new window waits behind while the server keeps sending.
    static constexpr int kMaxForwardChecks = 10000;

    void FormShow();
    void FormClose();
    // Brings the window to the front once the link has nothing more
    // waiting; a newer one takes its place, and it stays behind.
    void BringForwardWhenQuiet(TConversationWin* window, TypingHandOver::Claim claim = {});
    // The window came forward with the keyboard: the text typed in typedIn
    // (when not null) moves into its input line.
    static void HandTypingOver(TIRCEdit* typedIn, TConversationWin& window);
    // Whether the keyboard is in an input line that holds text.
    static bool UserIsTyping();
    void BuildPopupMenu();
    bool IsActiveForm() const;

    // The message filters' requests.
    void ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind) override;
    void FlashApp() override;

    TMainWin& frame_;
    TIRCList* view_ = nullptr;
    QWidget* panelBottom_ = nullptr;
    TIRCEdit* input_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QAction* logAction_ = nullptr;
    QAction* searchAction_ = nullptr;
    QPointer<MySpeedButton> button_;
    QPointer<TFrameChild> current_;
    QPointer<TChanListWin> chanList_;
    std::vector<QPointer<TConversationWin>> conversations_;
    QPointer<TConversationWin> comingForward_;
    TypingHandOver::Claim comingClaim_;
    bool forwardCheckPosted_ = false;
    int forwardChecks_ = 0;
    GoneSweep sweep_;  // of closed windows out of conversations_
    std::string caption_;  // bytes, as shown
    Logger log_;
    bool shown_ = false;
    // Set as the window is destroyed: its conversations go without closing.
    bool destroying_ = false;
    std::unique_ptr<ServerConnection> connection_;
};
