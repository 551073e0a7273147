/*
 * Builds a link's text, kind and column range from the matched text, and routes its address by
 * prefix to one of the two calls of a LinkOpener.
 */
#include "windows/view/Hotspot.h"

#include "platform/Text.h"
#include "settings/LinkGate.h"
#include "settings/Prefs.h"

namespace {

class PreferencesLinkOpener : public LinkOpener {
public:
    void OpenWeb(std::string_view url) override { Preferences.OpenURL(url); }
    void OpenOther(std::string_view url) override { OpenLinkWithDesktop(url); }
};

}  // namespace

LinkOpener& DesktopLinkOpener()
{
    static PreferencesLinkOpener opener;
    return opener;
}

void OpenLinkUrl(std::string_view url, LinkOpener& opener)
{
    constexpr std::string_view web = "http://";
    if (url.size() >= web.size() && EqualsNoCase(url.substr(0, web.size()), web))
        opener.OpenWeb(url);
    else
        opener.OpenOther(url);
}

Hotspot::Hotspot(int line, int column, std::string_view matched)
    : line_(line), first_(column), link_(MakeLinkText(matched))
{
    // Set here, not in the initializer list, because last_ is declared before link_ and needs the
    // length of its text.
    last_ = first_ + static_cast<int>(link_.text.size());
}
