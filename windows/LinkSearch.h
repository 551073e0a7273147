// Finding the links of a row's stripped text with PCRE2 (byte mode,
// caseless and ungreedy, match limit 100000, JIT where the library has it).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The link pattern whose results the search reproduces. Its leading group
// prefers a link that follows a delimiter; it costs time growing with the
// square of the line length, so the search runs it in two forms: the links
// at the start or after a delimiter, and when there are none, anywhere.
inline constexpr std::string_view kLinkPattern =
    R"((?:.*(?:[ <>\[\(]))?((?:(?:(?:(?:[[:alnum:]]+://|telnet:|mailto:)(?:[^@]+@)?)|(?:www\.|ftp\.))\|?[[:alnum:]]+(?:[\|\.\-[:alnum:]]+)*(?::[[:digit:]]+)?(?:/[^ /\x02\x03\x1f\t]*)*)|(?:#[[:alnum:]]+)|(?:[[:alnum:]\-_\.]+@[[:alnum:]]+(?:\.[\-[:alnum:]]+)))(?=[ <>"\]\)]|$))";

inline constexpr std::size_t kMaxLinksPerRow = 40;

enum class LinkPatternForm {
    Exact,    // kLinkPattern itself
    TwoStep,  // after a delimiter first, then anywhere
};

// A link as byte offsets into the stripped text, end excluded.
struct LinkSpan {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const LinkSpan&) const = default;
};

struct LinkSearchResult {
    std::vector<LinkSpan> links;
    // The search stopped on a matching error (the match limit) rather than
    // on running out of links.
    bool stoppedByError = false;
};

// Each link is searched in the text after the previous one; at most 40.
// An error of either form ends the search.
LinkSearchResult FindLinks(std::string_view stripped, LinkPatternForm form = LinkPatternForm::TwoStep, bool useJit = true);

// Whether the patterns were compiled for the JIT.
bool LinkSearchUsesJit();
