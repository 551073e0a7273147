/*
 * Builds the main frame, keeps its child windows in order and takes everything down again. The
 * constructor lays out widgets and menus and ends in FormCreate, which starts the services and the
 * timer; the first showEvent runs FormShow, which loads the settings and opens the auto-connect
 * servers. Children enter the area through AddChild, or wait in waiting_ until ActivateChild or
 * ShowWaitingChildren brings them in. A change of active child is settled later by a queued
 * SettleActivation, which decides whether a waiting child comes next. The destructor removes the
 * server windows, runs FormDestroy, then deletes the remaining windows while the members still
 * live.
 */
#include "windows/frame/MainWin.h"

#include "dcc/LumikoBridge.h"
#include "dcc/TransferManager.h"
#include "platform/Paths.h"
#include "session/IRCSession.h"
#include "session/seams/ScriptEvents.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "settings/VersionInfo.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/conversation/ServerWin.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/AboutWin.h"
#include "windows/frame/AppIcons.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/ExecutableFolder.h"
#include "windows/frame/RawWin.h"
#include "windows/frame/StatusPanels.h"
#include "windows/frame/WindowBar.h"
#include "windows/servers/ServersWin.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// MainWinClose.cpp saves the placement under the same string; the two must stay equal or the saved
// place is not found again.
constexpr std::string_view kFormName = "MainWin";

// Every child is marked to stay on top from the start, so the area raises a
// new or activated child by itself instead of re-stacking all others first:
// otherwise each window costs more than the one before. Among equals the
// mark changes nothing, so its system-menu entry goes.
constexpr Qt::WindowFlags kChildFlags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                                        | Qt::WindowStaysOnTopHint;

// The entry is recognised by being checkable, not by its caption. actions() returns a copy of the
// list, so removing an entry does not disturb the loop.
void DropStayOnTopEntry(QMdiSubWindow& sub)
{
    if (QMenu* menu = sub.systemMenu())
        for (QAction* action : menu->actions())
            if (action->isCheckable())
                menu->removeAction(action);
}

// Every child's Close entry has its own shortcut, and the application
// searches its shortcuts one by one as each child's entries change: each
// new child would cost more than the one before. The frame's one action
// serves them all; the entry still shows the keys.
void ShareCloseShortcut(QMdiSubWindow& sub)
{
    QMenu* menu = sub.systemMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        const QList<QKeySequence> keys = action->shortcuts();
        if (keys.isEmpty())
            continue;
        // The keys were read above because this call empties them. Text after a tab is drawn in
        // the menu's shortcut column: "&Close" with the keys Ctrl+F4 and Ctrl+W becomes "&Close",
        // tab, "Ctrl+F4", the first key alone.
        action->setShortcuts({});
        action->setText(action->text() + QLatin1Char('\t') + keys.front().toString(QKeySequence::NativeText));
    }
}

}  // namespace

// setup_ is declared before resolver_ and so is filled first; the parameter has been moved from by
// then, which is why hostQueries is read from the member.
TMainWin::TMainWin(Setup setup)
    : setup_(std::move(setup)),
      urlCatcher_(Preferences),
      resolver_(setup_.hostQueries ? std::make_unique<HostResolver>(*setup_.hostQueries)
                                   : std::make_unique<HostResolver>())
{
    applicationName_ = TheVersionInfo().GetProductName();
    setWindowTitle(QString::fromStdString(applicationName_));
    setWindowIcon(VelkoIcon());
    resize(800, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdiArea_ = new QMdiArea(central);
    taskBar_ = new TWindowBar(central);
    taskBar_->hide();
    statusBar_ = new TStatusPanels(central);
    layout->addWidget(mdiArea_, 1);
    layout->addWidget(taskBar_);
    layout->addWidget(statusBar_);
    setCentralWidget(central);
    // Preference and session are read at the time of the call, so a switch of window or setting
    // needs no notice here. Without an active session the lag is 0.
    statusBar_->SetLagSource([this] {
        const TIRCSession* session = ActiveSession();
        return TStatusPanels::LagReading{Preferences.GetUseLagMeter(), session ? session->Lag : 0};
    });

    // The menus must exist before FormCreate, which sets the state of the update items.
    BuildMenus();
    BuildTrayMenu();
    // Follows the 800 by 600 resize, so that a stored placement wins over that default.
    RestoreFormPlacement(*this, kFormName);
    FormCreate();
}

void TMainWin::FormCreate()
{
    EnsureDataFolders();

    // sub is null when no child is active any more; the active form is still checked then.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub)
            if (auto* child = qobject_cast<TFrameChild*>(sub->widget()))
                child->FormActivate();
        CheckActiveForm();
        const QPointer<QMdiSubWindow> previous = lastActiveSub_;
        lastActiveSub_ = sub;
        // Queued, so that the area has finished its own switch and a closing child has hidden
        // before the outcome is judged. The QPointers read null for a sub-window deleted in
        // between.
        if (previous != sub)
            QMetaObject::invokeMethod(
                this, [this, previous, sub = QPointer<QMdiSubWindow>(sub)] { SettleActivation(previous, sub); },
                Qt::QueuedConnection);
    });
    connect(qApp, &QApplication::focusChanged, this, &TMainWin::CheckActiveForm);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            FireScriptEvent(SE_APPACTIVE);
        else if (state == Qt::ApplicationInactive)
            FireScriptEvent(ScriptEventAppDeactivated);
    });

    identd_ = std::make_unique<TIdentd>(dispatcher_, setup_.identPort);
    // Before any conversation window: their menus ask whether video chat is there.
    lumiko_ = std::make_unique<LumikoBridge>(setup_.lumikoLibrary.value_or(FindProgramFile("libLumikoAPI.so")));
    // Only a plain pointer is handed over; lumiko_ keeps the ownership, and FormDestroy installs
    // null before the bridge goes.
    Lumiko::Install(lumiko_.get());
    // The connection is looked up by host at each call, so no pointer to a server window is kept
    // here; a host without a window gives null.
    StartTransferManager({&dispatcher_, [this](std::string_view host) -> ConnectionContext* {
                        TServerWin* server = FindServerWin(host);
                        return server ? &server->Connection() : nullptr;
                    }, setup_.clock}).SetOfferDialogs(RegisteredWindows().dccOfferDialogs);
    lookups_ = std::make_unique<HostLookups>(*resolver_, [this](std::string_view host) -> ConnectionContext* {
        TServerWin* server = FindServerWin(host);
        return server ? &server->Connection() : nullptr;
    });
    state_.Set(MAINWIN_FIRST_CHILD);
    if (const auto& createScriptHost = InstalledScriptBridgeCalls().CreateScriptHost)
        createScriptHost(*this);

    updateLibrary_.Load(setup_.updateLibrary.value_or(DefaultUpdateLibraryPath()));
    updateRecord_ = MakeUpdateCheckRecord(TheVersionInfo(), applicationName_);
    updateLibrary_.CheckUpdate(updateRecord_, false);
    // setChecked does not emit triggered, so showing the stored state does not run the handler
    // that calls EnableUpdate.
    actions_.autoUpdate->setChecked(updateLibrary_.IsEnabled(updateRecord_));
    actions_.autoUpdate->setEnabled(updateLibrary_.IsPresent());
    actions_.checkForUpdates->setEnabled(updateLibrary_.IsPresent());

    lastNotifyPoll_ = Now();
    timer_.setInterval(setup_.timerMs);
    connect(&timer_, &QTimer::timeout, this, &TMainWin::TimerTimer);
    timer_.start();
    ActiveFormChange();
}

void TMainWin::FormShow()
{
    // Comes first because the URL catcher's settings are read from it just below.
    Preferences.Load();
    statusBar_->update();
    if (Preferences.GetURLSave())
        urlCatcher_.Load(ResolveDataPath(Preferences.GetURLCatcherFile()));
    RunScriptBridgeCall(InstalledScriptBridgeCalls().LoadScripts);

    // Last, so that the scripts have been loaded before the first server window opens.
    TServer root;
    LoadServerTree(root);
    root.AutoConnect([this](const TServer& node) { OpenServerWindow(node); });
}

TMainWin::~TMainWin()
{
    // Set before any window goes: ActivateWaitingChild and EnsureScriptingWin check it, and would
    // otherwise bring up windows during the tear-down.
    destroying_ = true;
    // Before FormDestroy, while the dispatcher, the ident server and the script host are still
    // there for windows that send their QUIT.
    DestroyServerWindows();
    FormDestroy();
    // The windows the frame owns go before its members.
    for (auto& [which, window] : toolWindows_)
        delete window;
    delete favouritesWin_;
    // Deleting a sub-window deletes the child inside it. The loop runs over a copy of the list.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        delete sub;
    // Waiting children have no parent widget, so nothing else would free them.
    for (TFrameChild* child : waiting_.ReleaseAll())
        delete child;
}

void TMainWin::FormDestroy()
{
    if (keyFilterInstalled_)
        qApp->removeEventFilter(this);
    // Fired while the script host still exists; the next call destroys it.
    FireScriptEvent(SE_EXIT);
    RunScriptBridgeCall(InstalledScriptBridgeCalls().DestroyScriptHost);
    updateLibrary_.CleanUp(updateRecord_);
    if (Preferences.GetURLSave())
        urlCatcher_.Save(ResolveDataPath(Preferences.GetURLCatcherFile()));
    StopTrayIcon();
    // The destructor deletes more windows after this, and their focus and activation changes must
    // no longer reach the handlers.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    disconnect(mdiArea_, &QMdiArea::subWindowActivated, this, nullptr);
    lookups_.reset();
    // Transfers close their sockets while the dispatcher is there.
    StopTransferManager();
    Lumiko::Install(nullptr);
    identd_.reset();
    timer_.stop();
}

void TMainWin::SetForms(TAboutWin* about, TRawWin* raw, TServersWin* servers)
{
    aboutWin_ = about;
    rawWin_ = raw;
    serversWin_ = servers;
}

TRawWin* TMainWin::RawWin() const
{
    return rawWin_;
}

void TMainWin::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Application filters run newest first: ours goes after the area's
    // own, which switches on Ctrl+Tab in stacking order, each time the
    // area has been shown again.
    qApp->installEventFilter(this);
    // Installing the filter again only moves it to the front, so repeated shows do not stack
    // filters. FormShow below runs for the first show alone.
    keyFilterInstalled_ = true;
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

std::time_t TMainWin::Now() const
{
    return setup_.clock ? setup_.clock() : std::time(nullptr);
}

// The sub-window becomes the child's parent, so closing or deleting it takes the child along.
QMdiSubWindow* TMainWin::AddChild(TFrameChild* child)
{
    QMdiSubWindow* sub = mdiArea_->addSubWindow(child, kChildFlags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    DropStayOnTopEntry(*sub);
    ShareCloseShortcut(*sub);
    sub->setWindowIcon(VelkoIcon());
    return sub;
}

void TMainWin::ShowChildBehind(TFrameChild& child)
{
    // The current sub-window is still known while the application is inactive, when the active one
    // may be null.
    QMdiSubWindow* current = mdiArea_->currentSubWindow();
    if (!current) {
        AddChild(&child)->show();
        return;
    }
    waiting_.Park(child, current);
}

bool TMainWin::IsWaiting(const TFrameChild& child) const
{
    // A child in a sub-window has a parent, which settles the question without a search.
    return !child.parentWidget() && waiting_.Holds(child);
}

void TMainWin::ActivateChild(TFrameChild& child)
{
    QMdiSubWindow* sub = SubWindowOf(child);
    // Released before it gets a sub-window, so that it is never both waiting and shown. A child
    // that is neither is left alone.
    if (!sub && IsWaiting(child)) {
        waiting_.Release(child);
        sub = AddChild(&child);
    }
    if (!sub)
        return;
    ActivateSubWindow(*sub);
    waiting_.Raised(*sub);
}

void TMainWin::ShowWaitingChildren()
{
    // Remembered first, since showing the others may change the stacking. Afterwards it is raised
    // but not activated again.
    const QPointer<QMdiSubWindow> active = mdiArea_->activeSubWindow();
    const std::vector<TFrameChild*> children = waiting_.ReleaseAll();
    for (TFrameChild* child : children)
        ShowInactive(*AddChild(child));
    // They waited under it.
    if (active && !children.empty())
        active->raise();
}

// A null previous means that no child was active or that it has been deleted since; both count as
// closed. active is compared with the area's present choice because a later activation may have
// overtaken this queued call.
void TMainWin::SettleActivation(const QMdiSubWindow* previous, QMdiSubWindow* active)
{
    // An active child that hides has closed: the child under it takes its
    // place, shown first when it was waiting.
    if (!previous || previous->isHidden())
        ActivateWaitingChild(previous);
    else if (active && active == mdiArea_->activeSubWindow())
        waiting_.Raised(*active);
}

void TMainWin::ActivateWaitingChild(const QMdiSubWindow* closed)
{
    if (destroying_)
        return;
    TFrameChild* newest = waiting_.Newest();
    if (!newest)
        return;
    // The list runs from bottom to top, so the reverse walk starts at the topmost. Only the first
    // visible child other than the closed one is judged: with A, B, C stacked upwards and C
    // closed, that is B. The newest waiting child is shown if it lies above B; otherwise B, when
    // active, is noted as raised. With no visible child left, the newest is shown outright.
    const QList<QMdiSubWindow*> stacking = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (*it == closed || (*it)->isHidden())
            continue;
        if (waiting_.NewestIsAbove(**it))
            ActivateChild(*newest);
        else if (*it == mdiArea_->activeSubWindow())
            waiting_.Raised(**it);
        return;
    }
    ActivateChild(*newest);
}

TServerWin* TMainWin::OpenServerWindow(const TServer& settings)
{
    auto* server = new TServerWin(*this, settings);
    QMdiSubWindow* sub = AddChild(server);
    // Three quarters of the area, for example 600 by 450 of 800 by 600, unless a stored placement
    // replaces it.
    sub->resize(mdiArea_->size() * 3 / 4);
    RestoreFormPlacement(*sub, TServerWin::kFormName);
    // Only the place and size: whether a child opens maximised is the frame's rule.
    sub->setWindowState(sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // Listed before show(), which starts the connection, so the window is already registered by
    // then.
    serverWindows_.emplace_back(server);
    sub->show();
    return server;
}

// With A, B, C stacked upwards and W1, then W2 waiting, the result is C, B, A, W2, W1. Sub-windows
// holding something other than a TFrameChild are left out.
std::vector<TFrameChild*> TMainWin::ChildOrder() const
{
    std::vector<TFrameChild*> children;
    const QList<QMdiSubWindow*> stacking = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (auto* child = qobject_cast<TFrameChild*>((*it)->widget()))
            children.push_back(child);
    const std::vector<TFrameChild*> waiting = waiting_.NewestFirst();
    children.insert(children.end(), waiting.begin(), waiting.end());
    return children;
}

void TMainWin::DestroyServerWindows()
{
    if (serverWindows_.empty())
        return;
    // Outside the area's view, a closing child no longer makes Qt search
    // all its siblings for a maximised one: n children go in linear time.
    QWidget* view = mdiArea_->viewport();
    view->setParent(nullptr);
    while (!serverWindows_.empty()) {
        const QPointer<TServerWin> server = serverWindows_.back();
        // Taken off the list before the delete, so code run by the closing window does not meet it
        // there. The QPointer is null for a window already closed.
        serverWindows_.pop_back();
        if (server)
            delete server->parentWidget();
    }
    view->setParent(mdiArea_);
    // setParent hides a widget, so the view has to be shown again.
    view->show();
}
