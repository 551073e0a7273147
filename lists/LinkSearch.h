// Finding links in stripped text with PCRE2 (byte mode, caseless and
// ungreedy, match limit 100000, JIT where the library has it). No Qt: the
// fuzz targets compile this file directly.
//
// A link pattern here is "(?:.*DELIMITER)?LINK": a lazy run of any text up
// to a delimiter, then the link in group 1. Run as it is, the leading run
// costs time growing with the square of the line length; the two-step
// search finds the same links without it: first a link at the start or
// after a delimiter, and when there is none, a link anywhere.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

struct LinkPattern {
    std::string_view exact;         // the whole pattern: what the search reproduces
    std::string_view leadingGroup;  // the leading run, as exact begins with it
    // What the first step puts before the rest of the pattern; empty when
    // the leading run admits no link after it, so only "anywhere" runs.
    std::string_view firstStep;
};

// The message view's pattern.
inline constexpr std::string_view kLinkPattern =
    R"((?:.*(?:[ <>\[\(]))?((?:(?:(?:(?:[[:alnum:]]+://|telnet:|mailto:)(?:[^@]+@)?)|(?:www\.|ftp\.))\|?[[:alnum:]]+(?:[\|\.\-[:alnum:]]+)*(?::[[:digit:]]+)?(?:/[^ /\x02\x03\x1f\t]*)*)|(?:#[[:alnum:]]+)|(?:[[:alnum:]\-_\.]+@[[:alnum:]]+(?:\.[\-[:alnum:]]+)))(?=[ <>"\]\)]|$))";
inline constexpr LinkPattern kViewLinkPattern{kLinkPattern, R"((?:.*(?:[ <>\[\(]))?)", R"((?:^|(?<=[ <>\[\(])))"};

inline constexpr std::size_t kMaxLinksPerRow = 40;

enum class LinkPatternForm {
    Exact,    // the pattern itself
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

// One pattern compiled in both forms.
class LinkSearch {
public:
    // Throws std::logic_error when the pattern does not compile.
    explicit LinkSearch(const LinkPattern& pattern);
    ~LinkSearch();
    LinkSearch(const LinkSearch&) = delete;
    LinkSearch& operator=(const LinkSearch&) = delete;

    // Whether the patterns were compiled for the JIT.
    bool UsesJit() const;

    // Each link is searched in the text after the previous one, at most
    // maxLinks; an error of either form ends the search.
    LinkSearchResult Find(std::string_view stripped, LinkPatternForm form, bool useJit,
                          std::size_t maxLinks = std::numeric_limits<std::size_t>::max()) const;

private:
    class Patterns;
    std::unique_ptr<Patterns> patterns_;
};

// The view's search: at most 40 links.
LinkSearchResult FindLinks(std::string_view stripped, LinkPatternForm form = LinkPatternForm::TwoStep, bool useJit = true);
bool LinkSearchUsesJit();
