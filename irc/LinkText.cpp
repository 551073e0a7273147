/*
 * MakeLinkText cleans a matched text and sorts it into a kind, and LinkUrl uses that kind to
 * decide which scheme, if any, to put in front. The scheme is added only when the address is asked
 * for, so the stored text stays as it was shown.
 */
#include "irc/LinkText.h"

#include "platform/Text.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

LinkKind KindOf(std::string_view text)
{
    if (StartsWithNoCase(text, "www.") || StartsWithNoCase(text, "ftp.") ||
        text.find("://") != std::string_view::npos)
        return LinkKind::Web;
    if (StartsWithNoCase(text, "telnet:"))
        return LinkKind::Telnet;
    if (StartsWithNoCase(text, "news:"))
        return LinkKind::News;
    if (StartsWithNoCase(text, "mailto:") || text.find('@') != std::string_view::npos)
        return LinkKind::Mail;
    return LinkKind::Other;
}

}  // namespace

LinkText MakeLinkText(std::string_view matched)
{
    const std::size_t first = matched.find_first_not_of(' ');
    const std::size_t last = matched.find_last_not_of(' ');
    // A match of blanks alone gives an empty text, which ends up as kind Other.
    std::string_view text = first == std::string_view::npos ? std::string_view() : matched.substr(first, last - first + 1);
    if (!text.empty() && std::string_view("\"(<[").find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    const LinkKind kind = KindOf(text);
    if (!text.empty() && std::string_view("\",.>?").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return {std::string(text), kind};
}

std::string LinkUrl(const LinkText& link)
{
    switch (link.kind) {
    case LinkKind::Web:
        if (StartsWithNoCase(link.text, "www"))
            return "http://" + link.text;
        if (StartsWithNoCase(link.text, "ftp."))
            return "ftp://" + link.text;
        return link.text;
    case LinkKind::Mail:
        if (!StartsWithNoCase(link.text, "mailto"))
            return "mailto:" + link.text;
        return link.text;
    // Telnet and news links already carry their scheme, and other texts get none.
    default:
        return link.text;
    }
}
