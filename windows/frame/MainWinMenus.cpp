/*
 * Builds the frame's menus and opens the windows behind them. The constructor calls BuildMenus and
 * BuildTrayMenu once; after that, FillWindowMenu renews the window list and UpdateToolItems the
 * enabled tools whenever their menu is about to show. Tool windows come from the factories in
 * RegisteredWindows: MakeToolWindow returns the live window kept in toolWindows_ or makes one.
 * OpenToolWindow then brings it to the front, while EnsureToolWindow gives the activation back to
 * the child that had it.
 */
#include "windows/frame/MainWin.h"

#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/AboutWin.h"
#include "windows/frame/CascadeChildren.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/RawWin.h"
#include "windows/frame/WebPages.h"
#include "windows/servers/ServersWin.h"
#include "windows/view/LinkDesktopQt.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace {

QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}, const QString& hint = {})
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    action->setStatusTip(hint);
    return action;
}

// A page that nothing opens says so in the frame's top window, or in a box
// while no window shows lines.
void OpenPage(TMainWin& frame, const char* address)
{
    // A named local, so that it lives while OpenWebPage runs. With the frame gone the line is
    // dropped; the box is made only when PrintInTopWindow returns false. It is shown without
    // blocking and frees itself when closed.
    const LinkFailureReport report([frame = QPointer<TMainWin>(&frame)](const QString& line) {
        if (!frame || frame->PrintInTopWindow(line.toStdString(), EvError))
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), line, QMessageBox::Ok, frame);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    OpenWebPage(address);
}

// A tool window or dialog of the frame's own: shown and active.
void BringToFront(QWidget* window)
{
    // A child in the area is not a top-level window, so it is activated through its sub-window;
    // the calls below serve the others.
    if (QMdiSubWindow* sub = SubWindowOf(*window)) {
        ActivateSubWindow(*sub);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void TMainWin::BuildMenus()
{
    BuildServerMenu(menuBar()->addMenu(QStringLiteral("&Server")));
    BuildToolsMenu(menuBar()->addMenu(QStringLiteral("&Tools")));
    windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
    BuildWindowMenu(windowMenu_);
    BuildHelpMenu(menuBar()->addMenu(QStringLiteral("&Help")));
}

void TMainWin::BuildServerMenu(QMenu* menu)
{
    actions_.connect = AddItem(menu, QStringLiteral("&Connect..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actions_.connect, &QAction::triggered, this, &TMainWin::ShowServersWin);
    actions_.disconnect = AddItem(menu, QStringLiteral("&Disconnect"));
    actions_.disconnect->setEnabled(false);
    // The server is looked up when the item is chosen, so the command goes to the one active then;
    // without one nothing happens.
    connect(actions_.disconnect, &QAction::triggered, this, [this] {
        if (TServerWin* server = ActiveServerWin())
            server->RunCommand("QUIT");
    });
    menu->addSeparator();
    actions_.channelList = AddItem(menu, QStringLiteral("Channel &list..."));
    actions_.channelList->setEnabled(false);
    connect(actions_.channelList, &QAction::triggered, this, [this] {
        if (TServerWin* server = ActiveServerWin())
            server->QueueLine("LIST");
    });
    menu->addSeparator();
    actions_.exit = AddItem(menu, QStringLiteral("E&xit"), {}, QStringLiteral("Exit the application"));
    connect(actions_.exit, &QAction::triggered, this, [this] { Exit(true); });
}

void TMainWin::BuildToolsMenu(QMenu* menu)
{
    actions_.favourites = AddItem(menu, QStringLiteral("&Favourite channels..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(actions_.favourites, &QAction::triggered, this, [this] { ShowFavourites(ActiveServerWin()); });
    // slot refers to a field of actions_, filled before the connect reads it. The inner lambda
    // outlives this method and therefore holds which by value instead of referring to locals.
    const auto toolItem = [&](QAction*& slot, const QString& caption, ToolWindow which, QKeySequence shortcut) {
        slot = AddItem(menu, caption, shortcut);
        connect(slot, &QAction::triggered, this, [this, which] { OpenToolWindow(which); });
    };
    toolItem(actions_.dccTransfers, QStringLiteral("&DCC transfers..."), ToolWindow::DCCTransfers,
             QKeySequence(Qt::CTRL | Qt::Key_D));
    toolItem(actions_.urlCatcher, QStringLiteral("&URL catcher..."), ToolWindow::URLCatcher,
             QKeySequence(Qt::CTRL | Qt::Key_R));
    toolItem(actions_.notifications, QStringLiteral("&Notifications..."), ToolWindow::Notifications,
             QKeySequence(Qt::CTRL | Qt::Key_S));
    toolItem(actions_.ignoreList, QStringLiteral("&Ignore list..."), ToolWindow::IgnoreList,
             QKeySequence(Qt::CTRL | Qt::Key_I));
    menu->addSeparator();
    toolItem(actions_.scriptingConsole, QStringLiteral("&Scripting console..."), ToolWindow::ScriptingConsole, {});
    menu->addSeparator();
    actions_.rawMessages = AddItem(menu, QStringLiteral("&Raw messages..."));
    // The menus are built before SetForms supplies this window, and the QPointer empties if it is
    // deleted, so it is tested at each use.
    connect(actions_.rawMessages, &QAction::triggered, this, [this] {
        if (rawWin_)
            BringToFront(rawWin_);
    });
    menu->addSeparator();
    toolItem(actions_.options, QStringLiteral("&Options..."), ToolWindow::Options, QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(menu, &QMenu::aboutToShow, this, &TMainWin::UpdateToolItems);
    // Also done once now: shortcuts work without the menu ever opening, and a disabled item's
    // shortcut does nothing.
    UpdateToolItems();
}

void TMainWin::BuildWindowMenu(QMenu* menu)
{
    actions_.cascade = AddItem(menu, QStringLiteral("&Cascade"), {}, QStringLiteral("Arrange windows to overlap"));
    connect(actions_.cascade, &QAction::triggered, this, [this] {
        // Waiting children have no sub-window yet, and the area arranges only what it holds. Tile
        // needs the same step.
        ShowWaitingChildren();
        CascadeChildren(*mdiArea_);
    });
    actions_.tile = AddItem(menu, QStringLiteral("&Tile"), {}, QStringLiteral("Arrange windows without overlap"));
    connect(actions_.tile, &QAction::triggered, this, [this] {
        ShowWaitingChildren();
        mdiArea_->tileSubWindows();
    });
    actions_.minimizeAll = AddItem(menu, QStringLiteral("&Minimize All"), {}, QStringLiteral("Minimize all windows"));
    connect(actions_.minimizeAll, &QAction::triggered, this, &TMainWin::MinimizeAll);
    // Adding the action to the frame makes its keys work although it is on no menu. It stands in
    // for the shortcuts that AddChild takes off each system menu, and closes whichever child is
    // active.
    actions_.closeChild = new QAction(this);
    actions_.closeChild->setShortcuts(QKeySequence::Close);
    connect(actions_.closeChild, &QAction::triggered, mdiArea_, &QMdiArea::closeActiveSubWindow);
    addAction(actions_.closeChild);
    connect(menu, &QMenu::aboutToShow, this, &TMainWin::FillWindowMenu);
}

void TMainWin::BuildHelpMenu(QMenu* menu)
{
    // The address is kept as a bare pointer for as long as the item exists, so it must be a
    // constant string, not a temporary.
    const auto pageItem = [this](QMenu* on, const QString& caption, const char* address) {
        connect(AddItem(on, caption), &QAction::triggered, this, [this, address] { OpenPage(*this, address); });
    };
    QMenu* web = menu->addMenu(QStringLiteral("Velko on the &web"));
    pageItem(web, QStringLiteral("&Homepage..."), kHomePage);
    pageItem(web, QStringLiteral("&Mailing list archive..."), kMailingListPage);
    web->addSeparator();
    pageItem(web, QStringLiteral("&Lumiko website..."), kLumikoPage);
    pageItem(menu, QStringLiteral("&Send a gift to the author..."), kGiftPage);
    menu->addSeparator();
    pageItem(menu, QStringLiteral("&Report a bug/submit a suggestion..."), kBugPage);
    menu->addSeparator();
    actions_.autoUpdate = AddItem(menu, QStringLiteral("Automatic &updates check"));
    // Made checkable here; FormCreate sets the mark once the update library has been loaded.
    actions_.autoUpdate->setCheckable(true);
    // The check mark toggles first and is then passed on.
    connect(actions_.autoUpdate, &QAction::triggered, this,
            [this](bool checked) { updateLibrary_.EnableUpdate(updateRecord_, checked); });
    actions_.checkForUpdates = AddItem(menu, QStringLiteral("&Check for updates..."));
    connect(actions_.checkForUpdates, &QAction::triggered, this,
            [this] { updateLibrary_.CheckUpdate(updateRecord_, true); });
    menu->addSeparator();
    actions_.about = AddItem(menu, QStringLiteral("&About..."));
    connect(actions_.about, &QAction::triggered, this, [this] {
        if (aboutWin_)
            BringToFront(aboutWin_);
    });
}

void TMainWin::BuildTrayMenu()
{
    trayMenu_ = new QMenu(this);
    actions_.trayShow = trayMenu_->addAction(QStringLiteral("&Show"));
    connect(actions_.trayShow, &QAction::triggered, this, &TMainWin::AppRestore);
    trayMenu_->addSeparator();
    actions_.trayExit = trayMenu_->addAction(QStringLiteral("E&xit"));
    connect(actions_.trayExit, &QAction::triggered, this, [this] { Exit(true); });
}

void TMainWin::FillWindowMenu()
{
    const QList<QAction*> items = windowMenu_->actions();
    // All but the three fixed items go, the old separator included. Deleting an action also takes
    // it off its menu, and the loop runs over a copy of the list.
    for (QAction* item : items)
        if (item != actions_.cascade && item != actions_.tile && item != actions_.minimizeAll)
            delete item;
    std::vector<QWidget*> children;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->widget())
            children.push_back(sub->widget());
    const std::vector<TFrameChild*> waiting = waiting_.NewestFirst();
    // Shown children come in creation order, then the waiting ones turned round to oldest first: A
    // and B shown, X and then Y waiting, gives A, B, X, Y.
    children.insert(children.end(), waiting.rbegin(), waiting.rend());
    if (children.empty())
        return;
    windowMenu_->addSeparator();
    const TFrameChild* active = ActiveChild();
    for (std::size_t i = 0; i < children.size(); ++i) {
        QWidget* child = children[i];
        QString caption = child->windowTitle();
        // A single ampersand would mark the next letter as the access key: "R&D" must become
        // "R&&D" to be shown as written.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine get an access digit, i = 0 giving "&1" and i = 8 giving "&9"; later ones
        // show the caption alone. The number is filled in before the caption, so a "%1" inside a
        // title is not taken for a place to fill.
        QAction* item = windowMenu_->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(caption) : caption);
        item->setCheckable(true);
        item->setChecked(child == active);
        // Items stay until the menu is filled again, so the child may be gone by then; the
        // QPointer turns such a choice into nothing.
        connect(item, &QAction::triggered, this, [this, child = QPointer<QWidget>(child)] {
            if (auto* frameChild = qobject_cast<TFrameChild*>(child.data()))
                ActivateChild(*frameChild);
            else if (child)
                BringToFront(child);
        });
    }
}

void TMainWin::UpdateToolItems()
{
    const auto& factories = RegisteredWindows().tools;
    // A registered entry may hold an empty function, so both its presence and its content are
    // tested.
    const auto has = [&](ToolWindow which) { return factories.count(which) && factories.at(which); };
    actions_.dccTransfers->setEnabled(has(ToolWindow::DCCTransfers));
    actions_.urlCatcher->setEnabled(has(ToolWindow::URLCatcher));
    actions_.notifications->setEnabled(has(ToolWindow::Notifications));
    actions_.ignoreList->setEnabled(has(ToolWindow::IgnoreList));
    actions_.scriptingConsole->setEnabled(has(ToolWindow::ScriptingConsole));
    actions_.options->setEnabled(has(ToolWindow::Options));
    actions_.favourites->setEnabled(static_cast<bool>(RegisteredWindows().favourites.create));
}

QWidget* TMainWin::MakeToolWindow(ToolWindow which)
{
    // The reference stays valid even if the factory leads to other tool windows being made,
    // because a map does not move its entries. The QPointer empties when the window is deleted, so
    // the next call makes a new one.
    QPointer<QWidget>& slot = toolWindows_[which];
    if (slot)
        return slot;
    // Without a usable factory the result is null, which callers have to expect.
    const auto found = RegisteredWindows().tools.find(which);
    if (found == RegisteredWindows().tools.end() || !found->second)
        return nullptr;
    QWidget* window = found->second(this);
    // A frame child goes into the area and is shown here; another kind of window is left for the
    // caller to show.
    if (auto* child = qobject_cast<TFrameChild*>(window))
        AddChild(child)->show();
    slot = window;
    return window;
}

void TMainWin::OpenToolWindow(ToolWindow which)
{
    if (QWidget* window = MakeToolWindow(which))
        BringToFront(window);
}

QWidget* TMainWin::EnsureToolWindow(ToolWindow which)
{
    // An existing window is returned as it is, neither raised nor activated.
    if (toolWindows_[which])
        return toolWindows_[which];
    // Remembered before the window is made, since showing a new child in the area activates it. If
    // no child was active, or it has gone meanwhile, nothing is given back.
    const QPointer<QMdiSubWindow> active = mdiArea_->activeSubWindow();
    QWidget* window = MakeToolWindow(which);
    if (active)
        mdiArea_->setActiveSubWindow(active);
    return window;
}

QWidget* TMainWin::EnsureDCCMgrWin()
{
    return EnsureToolWindow(ToolWindow::DCCTransfers);
}

QWidget* TMainWin::EnsureScriptingWin()
{
    return destroying_ ? nullptr : EnsureToolWindow(ToolWindow::ScriptingConsole);
}

void TMainWin::ShowFavourites(TServerWin* server)
{
    const FavouritesWindowCalls& calls = RegisteredWindows().favourites;
    // An empty host means that the window is bound to no server.
    const std::string host = server ? server->Connection().Session().ServerHost : std::string();
    // An open window is bound anew and keeps its parent; only a new one gets the server window, or
    // else the frame, as its parent argument.
    if (favouritesWin_) {
        if (calls.setServer)
            calls.setServer(favouritesWin_, host);
    } else if (calls.create) {
        favouritesWin_ = calls.create(server ? static_cast<QWidget*>(server) : this, host);
    }
    if (favouritesWin_)
        BringToFront(favouritesWin_);
}

void TMainWin::ShowServersWin()
{
    if (!serversWin_)
        return;
    // Read and copied before the servers window comes forward, because that can change which form
    // is active.
    const TIRCSession* session = ActiveSession();
    const std::string host = session ? session->ServerHost : std::string();
    BringToFront(serversWin_);
    // Tested again, since bringing a window to the front runs other handlers.
    if (serversWin_)
        serversWin_->SetActiveServer(host);
}

void TMainWin::MinimizeAll()
{
    // Gives the waiting children sub-windows first; without one there is nothing to minimise.
    ShowWaitingChildren();
    const std::vector<TFrameChild*> children = ChildOrder();
    // ChildOrder starts with the topmost, so the reverse walk minimises from the bottom up: C, B,
    // A is handled as A, B, C. The topmost child thus stays on top until its own turn, the last.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QMdiSubWindow* sub = SubWindowOf(**it))
            sub->showMinimized();
}
