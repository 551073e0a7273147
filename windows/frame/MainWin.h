// The main frame: the multiple-document area around every conversation
// window, the window bar, the status panels, the menus, the tray icon and
// the one-second timer. It owns the socket dispatcher, the ident server,
// the host resolver with the /DNS look-ups and the URL catcher, which all
// outlive every server window.
#pragma once

#include "irc/IrcEvent.h"
#include "lists/URLCatcher.h"
#include "platform/FlagSet.h"
#include "platform/socket/IODispatcher.h"
#include "session/ConnectionTimings.h"
#include "session/commands/HostLookups.h"
#include "session/ident/Identd.h"
#include "windows/FrameChild.h"
#include "windows/MySpeedButton.h"
#include "windows/ToolWindows.h"
#include "windows/frame/UpdateLibrary.h"
#include "windows/frame/WaitingChildren.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TServer;

class LumikoBridge;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSystemTrayIcon;
class TAboutWin;
class TConversationWin;
class TRawWin;
class TServersWin;
class TServerWin;
class TStatusPanels;
class TWindowBar;
struct TIRCSession;

// State bits of the frame.
inline constexpr std::uint32_t MAINWIN_TRAY_SHOWN = 0x1;
inline constexpr std::uint32_t MAINWIN_FIRST_CHILD = 0x2;
inline constexpr std::uint32_t MAINWIN_BLINKING = 0x4;
inline constexpr std::uint32_t MAINWIN_BLINK_PHASE = 0x8;
inline constexpr std::uint32_t MAINWIN_ALT_NUMBERS = 0x10;

// The menu items other code enables, checks or triggers.
struct MainMenuActions {
    QAction* connect = nullptr;
    QAction* disconnect = nullptr;
    QAction* channelList = nullptr;
    QAction* exit = nullptr;
    QAction* favourites = nullptr;
    QAction* dccTransfers = nullptr;
    QAction* urlCatcher = nullptr;
    QAction* notifications = nullptr;
    QAction* ignoreList = nullptr;
    QAction* scriptingConsole = nullptr;
    QAction* rawMessages = nullptr;
    QAction* options = nullptr;
    QAction* cascade = nullptr;
    QAction* tile = nullptr;
    QAction* minimizeAll = nullptr;
    // Not on a menu: the keys every child's system menu shows for Close.
    QAction* closeChild = nullptr;
    QAction* autoUpdate = nullptr;
    QAction* checkForUpdates = nullptr;
    QAction* about = nullptr;
    QAction* trayShow = nullptr;
    QAction* trayExit = nullptr;
};

// What tests replace; the program uses the defaults.
struct MainWinSetup {
    std::function<std::time_t()> clock;                  // seconds since 1970; empty: the system clock
    std::uint16_t identPort = TIdentd::kIdentPort;
    HostQueries* hostQueries = nullptr;                  // null: QHostInfo
    std::optional<std::filesystem::path> updateLibrary;  // none: FindProgramFile's folders
    std::optional<std::filesystem::path> lumikoLibrary;  // none: FindProgramFile's folders
    int timerMs = 1000;
    ConnectionTimings connectionTimings;
};

class TMainWin : public QMainWindow {
    Q_OBJECT

public:
    using Setup = MainWinSetup;

    // Builds the frame and runs its creation steps.
    explicit TMainWin(Setup setup = {});
    // The frame's tear-down, then the windows it owns, then its members.
    ~TMainWin() override;

    // The forms made after the frame; the frame holds them by QPointer.
    void SetForms(TAboutWin* about, TRawWin* raw, TServersWin* servers);
    TRawWin* RawWin() const;

    // Child windows.
    QMdiArea* MdiArea() const { return mdiArea_; }
    // Puts the child in a sub-window that frees itself when closed; the
    // caller shows it.
    QMdiSubWindow* AddChild(TFrameChild* child);
    // Puts a new child behind the current one, leaving the focus where it
    // is: for windows opened by someone else. It waits outside the area,
    // its button on the window bar, until it is brought forward or the
    // children are arranged. The first child is simply shown.
    void ShowChildBehind(TFrameChild& child);
    bool IsWaiting(const TFrameChild& child) const;
    // Shows the child in front, active; a waiting child gets its sub-window.
    void ActivateChild(TFrameChild& child);
    // Every waiting child shown in the area, none activated: before the
    // children are arranged.
    void ShowWaitingChildren();
    // A new server window for the settings, shown (so it connects).
    TServerWin* OpenServerWindow(const TServer& settings);
    // The frame's child order: topmost first, the waiting children last.
    std::vector<TFrameChild*> ChildOrder() const;
    // Newest first; each sends its QUIT as it goes.
    void DestroyServerWindows();

    // Services for every window.
    TServerWin* FindServerWin(std::string_view host) const;
    // The form that has the focus: the active child while the frame is
    // active, else the active top-level window.
    QWidget* ActiveForm() const;
    TFrameChild* ActiveChild() const;
    const TIRCSession* ActiveSession() const;
    static const TIRCSession* SessionOfWindow(const QWidget* form);
    TServerWin* ActiveServerWin() const;
    // The active child when it is a channel window.
    TConversationWin* ActiveChanWin() const;
    void UpdateStatusPanels();
    // Scripts: into the active child.
    void PrintInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind);
    // The same in the topmost window that shows lines, also while the frame
    // has no active child; false when there is none.
    bool PrintInTopWindow(std::string_view text, TIRCEvent kind);
    // The filters' "print on active window": a line of source shown in the
    // active child too, labelled with where it came from.
    void ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            const TFrameChild& source);
    void ApplySettings();
    void RequestAttention();
    void FlashApp();
    // /DNS: the answer is printed in the server's current window.
    void LookupHost(std::string_view host, TServerWin& server);
    // Makes the DCC transfers window when absent, without taking the focus;
    // null without its factory.
    QWidget* EnsureDCCMgrWin();
    // The same for the scripting console; also null once the frame's
    // destruction has begun.
    QWidget* EnsureScriptingWin();
    // Binds the favourites window to the server's host (or to none),
    // making it when closed, and brings it to the front.
    void ShowFavourites(TServerWin* server);

    // The window bar.
    MySpeedButton* AddWindowButton(std::string_view caption, TFrameChild* form, WindowBarKind kind, QMenu* popup);
    // The same with a context menu made when it is first asked for.
    MySpeedButton* AddWindowButtonWithMenuSource(std::string_view caption, TFrameChild* form, WindowBarKind kind,
                                                 std::function<QMenu*()> popup);
    void RemoveWindowButton(MySpeedButton* button);
    void SelectWindowButton(MySpeedButton* button);
    void WindowButtonClick(MySpeedButton* button);
    void SortWindowButtons();
    // Where a new button goes on the bar in its TabBarSort order.
    std::size_t SortedPlace(const MySpeedButton& button) const;
    // The newest waiting child when it lies above every shown child but the
    // closed one.
    void ActivateWaitingChild(const QMdiSubWindow* closed);
    // Ctrl+Tab and Ctrl+F6 (previous with Shift): in bar order, wrapping.
    void CycleWindows(bool previous);
    // A key-down while Alt is held, or a key-up while it is not; key
    // becomes 0 when it is swallowed.
    void HandleAltKey(bool keyDown, int& key, Qt::KeyboardModifiers modifiers);
    TWindowBar* TaskBar() const { return taskBar_; }

    // The one-second timer.
    void TimerTimer();
    void PollNotify(std::time_t now);

    // The tray icon.
    void AppMinimize();
    void AppRestore();

    // Shut-down: the question (when asked and the preference is on) and the
    // maximised-children bit; false when the user said No.
    bool FormCloseQuery(bool ask);
    // "E&xit": the close is queued.
    void Exit(bool ask);
    // The close without the question, at once.
    void CloseWithoutAsking();
    // The same once the display is gone, where Xlib ends the process on the
    // first request it cannot send: the frame's native window goes first.
    void CloseWithoutTheDisplay();

    IODispatcher& Dispatcher() { return dispatcher_; }
    TIdentd& Identd() { return *identd_; }
    HostResolver& Resolver() { return *resolver_; }
    TURLCatcher& URLCatcher() { return urlCatcher_; }
    const ConnectionTimings& GetConnectionTimings() const { return setup_.connectionTimings; }
    const FlagSet& State() const { return state_; }
    TStatusPanels* StatusBar() const { return statusBar_; }
    const MainMenuActions& Actions() const { return actions_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void BuildMenus();
    void BuildServerMenu(QMenu* menu);
    void BuildToolsMenu(QMenu* menu);
    void BuildWindowMenu(QMenu* menu);
    void BuildHelpMenu(QMenu* menu);
    void BuildTrayMenu();
    void FillWindowMenu();
    void UpdateToolItems();
    QWidget* MakeToolWindow(ToolWindow which);
    // Makes a frame child when absent and gives the focus back.
    QWidget* EnsureToolWindow(ToolWindow which);
    void OpenToolWindow(ToolWindow which);
    void ShowServersWin();
    void MinimizeAll();
    void AltKeyDown(int& key, Qt::KeyboardModifiers modifiers);
    void AltKeyUp(int& key);
    bool HandleFrameKey(QKeyEvent* key);
    void CheckActiveForm();
    // After the area activated a child: the activation raised it above the
    // waiting children, unless the child active before it closed.
    void SettleActivation(const QMdiSubWindow* previous, QMdiSubWindow* active);
    void ActiveFormChange();
    void StopTrayIcon();
    void Blink();
    std::time_t Now() const;

    Setup setup_;
    FlagSet state_;
    IODispatcher dispatcher_;
    TURLCatcher urlCatcher_;
    std::unique_ptr<HostResolver> resolver_;
    std::unique_ptr<TIdentd> identd_;
    std::unique_ptr<HostLookups> lookups_;
    std::string applicationName_;
    UpdateLibrary updateLibrary_;
    std::unique_ptr<LumikoBridge> lumiko_;
    UpdateCheckRecord updateRecord_{};
    std::time_t lastNotifyPoll_ = 0;
    QTimer timer_;

    QMdiArea* mdiArea_ = nullptr;
    WaitingChildren waiting_;
    TWindowBar* taskBar_ = nullptr;
    TStatusPanels* statusBar_ = nullptr;
    MainMenuActions actions_;
    QMenu* windowMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QPointer<TAboutWin> aboutWin_;
    QPointer<TRawWin> rawWin_;
    QPointer<TServersWin> serversWin_;
    std::vector<QPointer<TServerWin>> serverWindows_;  // in creation order
    std::map<ToolWindow, QPointer<QWidget>> toolWindows_;
    QPointer<QWidget> favouritesWin_;
    QPointer<QMdiSubWindow> lastActiveSub_;
    QPointer<QWidget> lastActiveForm_;
    bool shown_ = false;
    bool destroying_ = false;
    bool askOnClose_ = true;
    bool keyFilterInstalled_ = false;
};
