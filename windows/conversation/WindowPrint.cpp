#include "windows/conversation/WindowPrint.h"

#include "irc/FormattingCodes.h"
#include "settings/Logger.h"
#include "settings/Prefs.h"
#include "windows/view/IRCList.h"
#include "windows/frame/MainWin.h"
#include "windows/MySpeedButton.h"

#include <string>

bool PrintLine(const PrintTarget& target, const FilterWindow& window, std::optional<std::string_view> nick,
               std::string_view text, TIRCEvent kind, bool noFilter, std::optional<std::string_view> stripped)
{
    // Stripped once, for the catcher and the log alike.
    std::string ownStripped;
    const auto strippedText = [&] {
        if (!stripped) {
            ownStripped = StripFormatting(text);
            stripped = ownStripped;
        }
        return *stripped;
    };
    TURLCatcher& catcher = target.frame.URLCatcher();
    if (catcher.Catching())
        catcher.ScanStripped(nick ? *nick : std::string_view("-"), strippedText());
    // The text as shown: copied only where a filter or the colours change it.
    std::string changed;
    std::string_view line = text;
    if (!noFilter) {
        changed = text;
        if (!Preferences.GetFilters().Apply(nick, changed, kind, window))
            return false;
        line = changed;
    }
    // A filter that changed the text leaves the log to strip it.
    const bool asGiven = line == text;
    // Without colours the text strips to the same.
    if (Preferences.GetStripColors()) {
        changed = StripColours(line);
        line = changed;
    }
    target.view.AddRow(nick, line, kind);
    if (target.log.IsOpen()) {
        if (asGiven)
            target.log.WriteLine(nick, line, strippedText(), kind);
        else
            target.log.WriteLine(nick, line, kind);
    }
    if (target.button && !target.active)
        target.button->SetCaptionColor(NewTextCaptionColor(target.button->CaptionColor(), kind, target.keepGreen));
    return true;
}
