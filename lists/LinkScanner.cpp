#include "lists/LinkScanner.h"

#include "irc/FormattingCodes.h"

#include <string>

namespace {

static_assert(kCatcherLinkPattern.exact.starts_with(kCatcherLinkPattern.leadingGroup));

const LinkSearch& CatcherSearch()
{
    static const LinkSearch search(kCatcherLinkPattern);
    return search;
}

}  // namespace

LinkScanner::LinkScanner(Jit jit) : search_(CatcherSearch()), jit_(jit == Jit::Use && search_.UsesJit()) {}

LinkSearchResult LinkScanner::Find(std::string_view stripped, LinkPatternForm form) const
{
    return search_.Find(stripped, form, jit_);
}

void LinkScanner::ForEachLink(std::string_view text, const std::function<void(std::string_view)>& found,
                              LinkPatternForm form) const
{
    const std::string stripped = StripFormatting(text);
    for (const LinkSpan& link : Find(stripped, form).links)
        found(std::string_view(stripped).substr(link.start, link.end - link.start));
}
