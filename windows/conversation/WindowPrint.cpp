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
    std::string line(text);
    if (!noFilter && !Preferences.GetFilters().Apply(nick, line, kind, window))
        return false;
    // A filter that changed the text leaves the log to strip it.
    const bool asGiven = noFilter || line == text;
    // Without colours the text strips to the same.
    if (Preferences.GetStripColors())
        line = StripColours(line);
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
