// The window-caption test of the message filters.
#include "lists/FilterMgr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// PCRE2 may refuse a null pointer even with a length of 0.
PCRE2_SPTR Bytes(std::string_view text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

constexpr std::uint32_t kCaptionMatchPairs = 10;
constexpr std::uint32_t kCaptionMatchLimit = 100000;

}  // namespace

// Compiled on every call and freed again; a match that runs into the limit
// counts as no match.
bool TFilter::MatchCaption(std::string_view pattern, std::string_view caption)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(Bytes(pattern), pattern.size(),
                                     PCRE2_CASELESS | PCRE2_UNGREEDY, &error, &errorOffset, nullptr);
    if (!code)
        return false;
    pcre2_match_data* match = pcre2_match_data_create(kCaptionMatchPairs, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    bool found = false;
    if (match && context) {
        pcre2_set_match_limit(context, kCaptionMatchLimit);
        found = pcre2_match(code, Bytes(caption), caption.size(), 0, 0, match, context) > 0;
    }
    pcre2_match_context_free(context);
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return found;
}
