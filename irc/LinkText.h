// Turning a matched link text into the address it opens. No Qt.
#pragma once

#include <string>
#include <string_view>

enum class LinkKind { Other = 0, Web = 1, Telnet = 2, News = 3, Mail = 4 };

struct LinkText {
    std::string text;  // trimmed, without a leading bracket or trailing punctuation
    LinkKind kind = LinkKind::Other;
};

// Trims the match, drops one leading '"', '(', '<' or '[' and one trailing
// '"', ',', '.', '>' or '?', and tells what kind of address it is.
LinkText MakeLinkText(std::string_view matched);

// The address to open: "www..." gets "http://", "ftp..." gets "ftp://", an
// e-mail address gets "mailto:".
std::string LinkUrl(const LinkText& link);
