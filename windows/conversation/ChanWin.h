// The window of one joined channel: the message view, the topic bar with
// the channel-mode buttons, the nick list with status icons, the own nick
// and its status beside the input line, and the menus that act on the
// selected nicks. It owns the channel's model (ChannelModel) and views it.
#pragma once

#include "lists/DblClickHost.h"
#include "lists/FilterWindow.h"
#include "session/channel/ChannelView.h"
#include "settings/Logger.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/ConversationWin.h"

#include <QPalette>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ChannelModel;
class ModeStrip;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class SteadyLabel;
class TIRCEdit;
class TIRCList;
class TIRCTopic;
class TMainWin;
class TNickListView;
class TServerWin;

class TChanWin : public TConversationWin, public ChannelView, private DblClickHost, private FilterHost {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "ChanWin";
    // The mode buttons in their layout order, each for its own letter.
    static constexpr std::string_view kModeLetters = "nstmipraqlk";
    // The input line's background while the channel is left, 0x00BBGGRR.
    static constexpr std::uint32_t kDisabledInputColour = 0x808080;

    // The server window outlives the window.
    TChanWin(TServerWin& server, std::string_view channel);
    ~TChanWin() override;

    ChannelModel& Model() const { return *model_; }
    const std::string& Channel() const { return channel_; }
    TIRCList* View() const { return view_; }
    // The controls are made at the first show or the first of these.
    TIRCEdit* Input() const { return Built().input_; }
    TIRCTopic* Topic() const { return Built().topic_; }
    TNickListView* Users() const { return Built().users_; }
    QLabel* UsersStats() const { return Built().usersStats_; }
    QLabel* NickLabel() const { return Built().nickLabel_; }
    // The icon beside the own nick (the status icons' numbering).
    int StatusLedIcon() const { return Built().statusLedIcon_; }
    // The mode buttons, one strip of a button for each of kModeLetters.
    ModeStrip* PanelModes() const { return Built().panelModes_; }
    // The menus are made when first asked for.
    QMenu* UserListMenu() const;
    QMenu* ChanPopup() const;
    MySpeedButton* WindowButton() const { return button_; }
    Logger& Log() { return log_; }

    // TFrameChild.
    WindowBarKind BarKind() const override { return WindowBarKind::Channel; }
    TServerWin* ServerWindow() const override { return &server_; }
    ScriptWindow ScriptTarget() const override;
    void FormActivate() override;
    void ApplySettings() override;

    // TConversationWin: a channel window plays no sound.
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override;
    std::string SourceLabel() const override { return channel_; }
    ConversationTarget* Target() override;

    // ChannelView: the window's add-message operation and what the model tells.
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override;
    void AddMessageWithStripped(std::optional<std::string_view> nick, std::string_view text, std::string_view stripped,
                                TIRCEvent kind, bool noFilter) override;
    void InputDisabledChanged(bool disabled) override;
    // UpdateModeButtons: each button pressed exactly when its mode is set.
    void ModesChanged() override;
    // UpdateNickLed.
    void OwnStatusChanged() override;
    void TopicChanged(std::string_view topic) override;
    void StatsChanged(std::string_view label) override;
    void CloseRequested() override;
    void ClearView() override;

    void ApplyFonts();
    // Its button and the script event; once.
    void Open() override;
    TIRCEdit* InputLine() override { return Input(); }
    void LayoutModeButtons();
    void UpdateNickLed();
    void SortUsers();
    // The modal channel properties dialog; nothing until one is registered.
    void ShowProperties();
    // KICK lines for the selected nicks, ModeBatchSize of them per line.
    void KickSelected(const std::string& reason);

    // The mode button of the letter was clicked into its new state.
    void ModeButtonClick(char letter, bool checked);
    void UsersDblClick();
    void ViewDblClick();

    // The nick list's menu, each on the selected nicks in list order.
    void ModeMenuClick(char sign, char letter);
    void KickMenuClick();
    void OpenQueryClick();
    void DccSendFileClick();
    // On the focused nick, not the selection.
    void DccChatClick();
    void VideoChatClick();
    void WhoisClick();
    void DnsClick();
    // "VERSION", "CLIENTINFO", "FINGER", "TIME" or "PING".
    void CtcpClick(std::string_view request);
    void IgnoreClick();
    void AddToNotifyClick();
    void SlapClick();

    // The view's menu.
    void AddToFavouritesClick();
    void LogMenuClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The topic bar, the nick list, the input line and their menus: only a
    // window that is seen needs them.
    void BuildControls();
    // This window with its controls made.
    TChanWin& Built() const;
    void BuildLayout();
    void BuildModeButtons();
    void BuildUserListMenu();
    void BuildChanPopup();
    void BuildTopicPopup();
    void FormShow();
    void FormClose();
    void SaveRightPanelWidth() const;
    void RestoreRightPanelWidth();
    std::vector<std::string> SelectedNicks() const;
    std::size_t ModesBatch() const;
    void FilesDropped(const std::string& nick, const QStringList& files);

    // DblClickHost.
    void RunCommand(const std::string& line) override;
    void OpenQuery(const std::string& nick) override;
    void OpenChannelProperties() override;
    // FilterHost.
    void ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind) override;
    void FlashApp() override;

    TServerWin& server_;
    TMainWin& frame_;
    std::string channel_;
    std::string caption_;  // bytes, as shown
    Logger log_;
    ChannelModel* model_ = nullptr;  // a child: freed with the window

    QWidget* panelTopic_ = nullptr;
    TIRCTopic* topic_ = nullptr;
    ModeStrip* panelModes_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* panelRight_ = nullptr;
    int rightPanelWidth_ = 0;  // what the nick list wants; 0 until shown
    bool fittingColumns_ = false;
    SteadyLabel* usersBox_ = nullptr;
    QLabel* usersStats_ = nullptr;
    TNickListView* users_ = nullptr;
    TIRCList* view_ = nullptr;
    QWidget* panelBottom_ = nullptr;
    QWidget* panelNick_ = nullptr;
    QLabel* statusLed_ = nullptr;
    QLabel* nickLabel_ = nullptr;
    TIRCEdit* input_ = nullptr;
    int statusLedIcon_ = -1;
    QColor statusLedBackground_;
    QPalette inputPalette_;

    QMenu* userListMenu_ = nullptr;
    QMenu* chanPopup_ = nullptr;
    QMenu* topicPopup_ = nullptr;
    QAction* videoChatAction_ = nullptr;
    QAction* searchAction_ = nullptr;
    QAction* logAction_ = nullptr;
    QPointer<MySpeedButton> button_;
    // The label above the nick list, kept while there is none.
    std::string statsLabel_;
    bool opened_ = false;
    bool shown_ = false;
};
