/*
 * Delivers text to a server window, or through it to the current conversation or the frame. A
 * message passes the URL catcher, then the filters, then colour stripping, and what is left goes
 * to the view and the log alike.
 */
#include "windows/ServerWin.h"

#include "settings/Prefs.h"
#include "windows/IRCList.h"
#include "windows/MainWin.h"
#include "windows/MySpeedButton.h"
#include "windows/text/FormattingCodes.h"

#include <QMdiSubWindow>

void TServerWin::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter)
{
    // Scanning comes before the filters, so a URL is caught even from a line they drop.
    frame_.URLCatcher().ScanLine(nick ? *nick : std::string_view("-"), text);
    std::string line(text);
    if (!noFilter) {
        const FilterWindow window{FilterWindowKind::Server, caption_, this};
        if (!Preferences.GetFilters().Apply(nick, line, kind, window))
            return;
    }
    if (Preferences.GetStripColors())
        line = StripColours(line);
    view_->AddRow(nick, line, kind);
    log_.WriteLine(nick, line, kind);
    if (button_ && !IsActiveForm())
        button_->SetCaptionColor(NewTextCaptionColor(button_->CaptionColor(), kind, false));
}

void TServerWin::PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind)
{
    // The cast gives null both without a current window and when that window is no conversation;
    // the text then lands here without its label.
    auto* conversation = qobject_cast<TConversationWin*>(current_.data());
    if (!conversation) {
        AddMessage(std::nullopt, text, kind, false);
        return;
    }
    const bool query = conversation->BarKind() == WindowBarKind::Query;
    conversation->AddMessage(label, text, kind, false, query);
}

void TServerWin::ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    frame_.ShowInActiveWindow(nick, text, kind, *this);
}

void TServerWin::FlashApp()
{
    frame_.FlashApp();
}
