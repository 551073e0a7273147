// A clickable link on one wrapped line of a message-view row, and where an
// opened link goes.
#pragma once

#include "irc/LinkText.h"

#include <string>
#include <string_view>

// Web addresses go to the browser setting, every other address to the
// desktop; both pass the link gate.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void OpenWeb(std::string_view url) = 0;
    virtual void OpenOther(std::string_view url) = 0;
};

// Preferences.OpenURL and OpenLinkWithDesktop.
LinkOpener& DesktopLinkOpener();

// "http://" addresses open through the browser setting, the rest through
// the desktop.
void OpenLinkUrl(std::string_view url, LinkOpener& opener);

class Hotspot {
public:
    // column: where the matched text starts in the line's stripped text,
    // 1-based; 0 or less when the link began on an earlier line of the row.
    Hotspot(int line, int column, std::string_view matched);

    int Line() const { return line_; }
    int First() const { return first_; }
    int Last() const { return last_; }
    const std::string& Text() const { return link_.text; }
    LinkKind Kind() const { return link_.kind; }

    // Both ends included.
    bool IsHit(int line, int column) const { return line == line_ && first_ <= column && column <= last_; }

    std::string GetURL() const { return LinkUrl(link_); }
    // OpenLinkUrl of GetURL.
    void Open(LinkOpener& opener) const { OpenLinkUrl(GetURL(), opener); }

private:
    int line_;
    int first_;
    int last_;
    LinkText link_;
};
