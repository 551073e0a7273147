/*
 * Tests rows against either a folded text or a compiled PCRE2 pattern. ForText and ForPattern each
 * fill one of the two, and Matches uses the pattern whenever there is one. The PCRE2 objects are
 * made once per search and reused for each row.
 */
#include "windows/conversation/BufferSearch.h"

#include "platform/DisplayText.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>

namespace {

constexpr std::uint32_t kMatchLimit = 100000;

// PCRE2 may refuse a null pointer even with a length of 0.
PCRE2_SPTR Bytes(std::string_view text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

}  // namespace

// Owns the three PCRE2 objects. Their free functions accept null, so a Pattern that ForPattern
// gives up on halfway is still released in full.
struct BufferSearch::Pattern {
    ~Pattern()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }

    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_match_data* data = nullptr;
    bool jit = false;
};

// These are defined here, where Pattern is complete, because unique_ptr needs the whole type to
// delete it.
BufferSearch::BufferSearch() = default;
BufferSearch::BufferSearch(BufferSearch&&) noexcept = default;
BufferSearch& BufferSearch::operator=(BufferSearch&&) noexcept = default;
BufferSearch::~BufferSearch() = default;

BufferSearch BufferSearch::ForText(std::string_view text)
{
    BufferSearch search;
    search.folded_ = FoldedForDisplay(text);
    return search;
}

std::optional<BufferSearch> BufferSearch::ForPattern(std::string_view pattern)
{
    auto compiled = std::make_unique<Pattern>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Without the UTF option a dot matches one byte, so an "é" in UTF-8 takes two dots.
    compiled->code = pcre2_compile(Bytes(pattern), pattern.size(), PCRE2_CASELESS | PCRE2_UNGREEDY, &error, &offset,
                                   nullptr);
    if (!compiled->code)
        return std::nullopt;
    compiled->context = pcre2_match_context_create(nullptr);
    compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    // Without the limit a row could hold the program for minutes.
    if (!compiled->context || !compiled->data || pcre2_set_match_limit(compiled->context, kMatchLimit) != 0)
        return std::nullopt;
    std::uint32_t jit = 0;
    // Machine code is only a gain in speed: if it is not to be had, jit stays false and
    // pcre2_match interprets the pattern.
    if (pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit != 0)
        compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    BufferSearch search;
    search.pattern_ = std::move(compiled);
    return search;
}

bool BufferSearch::Matches(std::string_view row) const
{
    // No match, the match limit and other errors are all negative results and read as not found.
    // Each call writes to the shared match data although the method is const, so a pattern search
    // serves one thread at a time.
    if (pattern_)
        return pcre2_match(pattern_->code, Bytes(row), row.size(), 0, 0, pattern_->data, pattern_->context) >= 0;
    // The empty text is ruled out first, since find would report it in each row.
    return !folded_.empty() && FoldedForDisplay(row).find(folded_) != std::string::npos;
}

bool BufferSearch::UsesJit() const
{
    return pattern_ && pattern_->jit;
}
