/*
 * Routes text to the place where it should appear: this window's own view and log, the
 * connection's current conversation, or the frame's active window when a filter asks for that.
 */
#include "windows/conversation/ServerWin.h"

#include "session/ServerConnection.h"
#include "settings/Prefs.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/WindowPrint.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QMdiSubWindow>

void TServerWin::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter)
{
    PrintLine({frame_, *view_, log_, button_, IsActiveForm(), false}, {FilterWindowKind::Server, caption_, this},
              nick, text, kind, noFilter);
}

void TServerWin::PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind)
{
    // Null when the current window has gone, was never set or is the server window itself. The
    // text then lands here, and the label is dropped.
    auto* conversation = qobject_cast<TConversationWin*>(current_.data());
    if (!conversation) {
        AddMessage(std::nullopt, text, kind, false);
        return;
    }
    // No label is no nick: the view shows the kind's own label.
    const std::optional<std::string_view> nick = label.empty() ? std::nullopt : std::optional(label);
    const bool query = conversation->BarKind() == WindowBarKind::Query;
    conversation->AddMessage(nick, text, kind, false, query);
}

void TServerWin::ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    frame_.ShowInActiveWindow(nick, text, kind, *this);
}

void TServerWin::FlashApp()
{
    frame_.FlashApp();
}
