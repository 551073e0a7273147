/*
 * Compiles a link pattern with PCRE2 and collects the byte ranges of the links in a text. Patterns
 * splits the pattern into its leading run and the link proper, and builds the exact form and the
 * two-step forms from these. LinkSearch::Find then matches again and again on what is left of the
 * text. FindLinks does the same with the view's pattern, compiled on first use.
 */
#include "lists/LinkSearch.h"

// Must come before the include: it makes the plain pcre2_ names stand for the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

namespace {

// An edit that changes the length of the pattern stops the build.
static_assert(kLinkPattern.size() == 267);
static_assert(kLinkPattern.starts_with(kViewLinkPattern.leadingGroup));

// A match that goes past this limit returns an error instead of backtracking further, and Find
// reports it as stoppedByError.
constexpr std::uint32_t kMatchLimit = 100000;
constexpr std::uint32_t kMatchPairs = 8;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

}  // namespace

class LinkSearch::Patterns {
public:
    explicit Patterns(const LinkPattern& pattern)
    {
        if (!pattern.exact.starts_with(pattern.leadingGroup))
            throw std::logic_error("the link pattern does not begin with its leading group");
        std::uint32_t jit = 0;
        // Settled before the first Compile, which reads jit_ and may clear it.
        jit_ = pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit != 0;
        // The link and its closing lookahead. The leading group must not capture, or the link
        // would not be group 1 in both the exact and the shortened forms.
        const std::string_view tail = pattern.exact.substr(pattern.leadingGroup.size());
        exact_ = Compile(pattern.exact);
        if (!pattern.firstStep.empty())
            firstStep_ = Compile(std::string(pattern.firstStep) + std::string(tail));
        anywhere_ = Compile(tail);
        context_.reset(pcre2_match_context_create(nullptr));
        if (!context_)
            throw std::logic_error("no match context");
        pcre2_set_match_limit(context_.get(), kMatchLimit);
        data_.reset(pcre2_match_data_create(kMatchPairs, nullptr));
        if (!data_)
            throw std::logic_error("no match data");
    }

    bool UsesJit() const { return jit_; }

    // pcre2_match's result; on success span holds group 1.
    int Match(const Code& code, std::string_view text, bool useJit, LinkSpan& span) const
    {
        // PCRE2_NO_JIT makes pcre2_match interpret the pattern even when machine code exists for
        // it.
        const std::uint32_t options = useJit && jit_ ? 0 : PCRE2_NO_JIT;
        const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, options,
                                   data_.get(), context_.get());
        if (rc > 0) {
            // Group 1 takes part in every match.
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
            // The vector holds pairs of offsets: the whole match in 0 and 1, group 1 in 2 and 3.
            // They count from the start of the text passed in.
            span = {ovector[2], ovector[3]};
        }
        return rc;
    }

    int MatchExact(std::string_view text, bool useJit, LinkSpan& span) const { return Match(exact_, text, useJit, span); }

    int MatchTwoStep(std::string_view text, bool useJit, LinkSpan& span) const
    {
        if (firstStep_) {
            const int rc = Match(firstStep_, text, useJit, span);
            if (rc != PCRE2_ERROR_NOMATCH)
                return rc;
        }
        return Match(anywhere_, text, useJit, span);
    }

private:
    Code Compile(std::string_view pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                PCRE2_CASELESS | PCRE2_UNGREEDY, &error, &offset, nullptr));
        if (!code)
            throw std::logic_error("link pattern does not compile");
        // One failure turns the JIT off for all patterns of this object, including those compiled
        // before.
        if (jit_ && pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) != 0)
            jit_ = false;
        return code;
    }

    bool jit_ = false;
    Code exact_;
    Code firstStep_;
    Code anywhere_;
    std::unique_ptr<pcre2_match_context, ContextDeleter> context_;
    // One match's results at a time: a match calls nothing back.
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
};

LinkSearch::LinkSearch(const LinkPattern& pattern) : patterns_(std::make_unique<Patterns>(pattern)) {}

// Defined here because unique_ptr needs the complete Patterns type to delete it.
LinkSearch::~LinkSearch() = default;

bool LinkSearch::UsesJit() const
{
    return patterns_->UsesJit();
}

LinkSearchResult LinkSearch::Find(std::string_view stripped, LinkPatternForm form, bool useJit, std::size_t maxLinks) const
{
    LinkSearchResult result;
    std::size_t offset = 0;
    while (result.links.size() < maxLinks) {
        // The rest is searched as a text of its own, so "^" fits at its start and a lookbehind
        // cannot see the previous link.
        const std::string_view rest = stripped.substr(offset);
        LinkSpan span;
        const int rc = form == LinkPatternForm::Exact ? patterns_->MatchExact(rest, useJit, span)
                                                      : patterns_->MatchTwoStep(rest, useJit, span);
        if (rc <= 0) {
            result.stoppedByError = rc != PCRE2_ERROR_NOMATCH;
            break;
        }
        // An empty link would never move the search on.
        if (span.end <= span.start || span.end > rest.size())
            break;
        result.links.push_back({span.start + offset, span.end + offset});
        offset += span.end;
    }
    return result;
}

namespace {

const LinkSearch& ViewSearch()
{
    static const LinkSearch search(kViewLinkPattern);
    return search;
}

}  // namespace

LinkSearchResult FindLinks(std::string_view stripped, LinkPatternForm form, bool useJit)
{
    return ViewSearch().Find(stripped, form, useJit, kMaxLinksPerRow);
}

bool LinkSearchUsesJit()
{
    return ViewSearch().UsesJit();
}
