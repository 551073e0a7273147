/*
 * Fills the registries with functions that create the tool windows on demand, so code holding a
 * registry needs no knowledge of the window classes. Each creator stores the new window in its
 * global pointer, through which the hooks set by the ignore, notify and URL-catcher constructors
 * find it.
 */
#include "windows/lists/ToolWindowSetup.h"

#include "windows/conversation/ChanWinDialogs.h"
#include "windows/frame/MainWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/ToolWindows.h"
#include "windows/lists/FavouritesWin.h"
#include "windows/lists/IgnoreWin.h"
#include "windows/lists/NotifyWin.h"
#include "windows/lists/URLCatcherWin.h"
#include "windows/options/OptionsWin.h"

namespace {

// The frame a window is made for: the owner itself or its server window's.
TMainWin* FrameOf(QWidget* owner)
{
    // The cast gives null for a null owner as well as for another class, so both end in the null
    // return below.
    if (auto* frame = qobject_cast<TMainWin*>(owner))
        return frame;
    if (auto* server = qobject_cast<TServerWin*>(owner))
        return &server->Frame();
    return nullptr;
}

}  // namespace

void RegisterToolWindows()
{
    WindowRegistry& windows = RegisteredWindows();
    windows.tools[ToolWindow::Options] = [](QWidget* owner) -> QWidget* {
        // The pointer is set once the constructor has returned.
        return OptionsWin = new TOptionsWin(owner, FrameOf(owner));
    };
    windows.tools[ToolWindow::IgnoreList] = [](QWidget* owner) -> QWidget* {
        return IgnoreWin = new TIgnoreWin(owner);
    };
    windows.tools[ToolWindow::Notifications] = [](QWidget* owner) -> QWidget* {
        return NotifyWin = new TNotifyWin(owner);
    };
    windows.tools[ToolWindow::URLCatcher] = [](QWidget* owner) -> QWidget* {
        TMainWin* frame = FrameOf(owner);
        // The window shows the catcher that belongs to the frame, so without a frame there is
        // nothing to show and the caller gets null.
        if (!frame)
            return nullptr;
        URLCatcherWin = new TURLCatcherWin(owner, frame->URLCatcher());
        return URLCatcherWin.data();
    };
    windows.favourites.create = [](QWidget* owner, std::string_view host) -> QWidget* {
        // FrameOf may give null here; the window still opens, but its JoinClick then queues
        // nothing.
        return FavouritesWin = new TFavouritesWin(owner, host, FrameOf(owner));
    };
    windows.favourites.setServer = [](QWidget* window, std::string_view host) {
        if (auto* favourites = qobject_cast<TFavouritesWin*>(window))
            favourites->SetServer(host);
    };
    // With the favourites window open, its own Add runs on an empty
    // favourite and the caller adds nothing.
    RegisteredChannelDialogs().editFavourite = [](QWidget* owner, TFavourite& favourite) {
        // The open window replaces the stored favourites with its rows when it closes, so an entry
        // stored behind its back would be lost. Going through AddClick makes it a row.
        if (FavouritesWin) {
            FavouritesWin->AddClick();
            return false;
        }
        return TFavWin::Edit(owner, favourite);
    };
}
