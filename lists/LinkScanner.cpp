/*
 * Finds links in a line using one compiled pattern shared by the scanners. ForEachLink strips the
 * formatting codes and passes the text to Find, which runs a cheap character scan first and starts
 * the regular expression search only when that scan sees a possible link.
 */
#include "lists/LinkScanner.h"

#include "irc/FormattingCodes.h"
#include "platform/Text.h"

#include <string>

namespace {

// LinkSearch throws at run time when this does not hold; here it stops the build instead.
static_assert(kCatcherLinkPattern.exact.starts_with(kCatcherLinkPattern.leadingGroup));

const LinkSearch& CatcherSearch()
{
    // Compiled on the first call and kept until the program ends, so the reference each scanner
    // holds stays valid.
    static const LinkSearch search(kCatcherLinkPattern);
    return search;
}

// The pattern's classes: ASCII only.
bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the text just before end is word, in any case.
bool EndsWithNoCase(std::string_view text, std::size_t end, std::string_view word)
{
    // The length test comes first because end - word.size() would wrap around for a word longer
    // than the text before end.
    return end >= word.size() && EqualsNoCase(text.substr(end - word.size(), word.size()), word);
}

// The mail address of the pattern around the "@" at: a character of the
// name before it, then letters and digits, one ".", letters, digits and
// "-", and a delimiter or the end.
bool MailAddressAt(std::string_view text, std::size_t at)
{
    const auto nameChar = [](char c) { return IsAlnum(c) || c == '-' || c == '_' || c == '.'; };
    if (at == 0 || !nameChar(text[at - 1]))
        return false;
    std::size_t i = at + 1;
    const std::size_t host = i;
    while (i < text.size() && IsAlnum(text[i]))
        ++i;
    if (i == host || i == text.size() || text[i] != '.')
        return false;
    const std::size_t domain = ++i;
    while (i < text.size() && (IsAlnum(text[i]) || text[i] == '-'))
        ++i;
    return i > domain && (i == text.size() || std::string_view(" ><\"])").find(text[i]) != std::string_view::npos);
}

}  // namespace

bool MayHoldCatcherLink(std::string_view stripped)
{
    for (std::size_t at = 0; at < stripped.size(); ++at) {
        switch (stripped[at]) {
        case ':':
            // True only means that a search is worth its cost: a bare "://" passes here, and the
            // pattern then finds no link.
            if (stripped.substr(at).starts_with("://") || EndsWithNoCase(stripped, at, "telnet")
                || EndsWithNoCase(stripped, at, "mailto"))
                return true;
            break;
        case '.':
            if (EndsWithNoCase(stripped, at, "www") || EndsWithNoCase(stripped, at, "ftp"))
                return true;
            break;
        case '@':
            if (MailAddressAt(stripped, at))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

LinkScanner::LinkScanner(Jit jit) : search_(CatcherSearch()), jit_(jit == Jit::Use && search_.UsesJit()) {}

LinkSearchResult LinkScanner::Find(std::string_view stripped, LinkPatternForm form) const
{
    if (!MayHoldCatcherLink(stripped))
        return {};
    return search_.Find(stripped, form, jit_);
}

void LinkScanner::ForEachLink(std::string_view text, const std::function<void(std::string_view)>& found,
                              LinkPatternForm form) const
{
    const std::string stripped = StripFormatting(text);
    // The loop's reference to links keeps the whole temporary result alive. The views given to
    // found point into the local stripped string, so a callback must copy what it wants to keep.
    for (const LinkSpan& link : Find(stripped, form).links)
        found(std::string_view(stripped).substr(link.start, link.end - link.start));
}
