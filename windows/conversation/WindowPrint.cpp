#include "windows/conversation/WindowPrint.h"

#include "irc/FormattingCodes.h"
#include "settings/Logger.h"
#include "settings/Prefs.h"
#include "windows/view/IRCList.h"
#include "windows/frame/MainWin.h"
#include "windows/MySpeedButton.h"

#include <string>

bool PrintLine(const PrintTarget& target, const FilterWindow& window, std::optional<std::string_view> nick,
               std::string_view text, TIRCEvent kind, bool noFilter)
{
    target.frame.URLCatcher().ScanLine(nick ? *nick : std::string_view("-"), text);
    std::string line(text);
    if (!noFilter && !Preferences.GetFilters().Apply(nick, line, kind, window))
        return false;
    if (Preferences.GetStripColors())
        line = StripColours(line);
    target.view.AddRow(nick, line, kind);
    target.log.WriteLine(nick, line, kind);
    if (target.button && !target.active)
        target.button->SetCaptionColor(NewTextCaptionColor(target.button->CaptionColor(), kind, target.keepGreen));
    return true;
}
