#include "lists/LinkScanner.h"

#include "irc/FormattingCodes.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string>

namespace {

// Group 1 is the link: a scheme word and "://", "telnet:" or "mailto:" (with
// an optional user part), or "www." or "ftp.", then the host, port and path;
// or an e-mail address. It must be followed by a blank, one of ><"]) or the
// end of the text.
constexpr std::string_view kLinkPattern =
    R"RE((?:.*(?=[ <>\(\[]))?((?:(?:(?:(?:[[:alnum:]]+://|telnet:|mailto:)(?:[^@]+@)?)|(?:www\.|ftp\.))\|?[[:alnum:]]+(?:[\|\.\-[:alnum:]]+)*(?::[[:digit:]]+)?(?:/[^ /]*)*)|(?:[[:alnum:]\-_\.]+@[[:alnum:]]+(?:\.[\-[:alnum:]]+)))(?=[ ><"\]\)]|$))RE";

constexpr std::uint32_t kMatchLimit = 100000;
constexpr std::uint32_t kMatchPairs = 4;

}  // namespace

LinkScanner::LinkScanner(Jit jit)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kLinkPattern.data()), kLinkPattern.size(),
                          PCRE2_CASELESS | PCRE2_UNGREEDY, &error, &errorOffset, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (context_)
        pcre2_set_match_limit(context_, kMatchLimit);
    if (code_)
        matchData_ = pcre2_match_data_create(kMatchPairs, nullptr);
    std::uint32_t jitAvailable = 0;
    if (code_ && jit == Jit::Use && pcre2_config(PCRE2_CONFIG_JIT, &jitAvailable) >= 0 && jitAvailable)
        jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
}

LinkScanner::~LinkScanner()
{
    pcre2_match_data_free(matchData_);
    pcre2_match_context_free(context_);
    pcre2_code_free(code_);
}

void LinkScanner::ForEachLink(std::string_view text, const std::function<void(std::string_view)>& found)
{
    // Without the context the step limit would not hold: scan nothing.
    if (!code_ || !context_ || !matchData_)
        return;
    const std::string stripped = StripFormatting(text);
    std::string_view rest = stripped;
    for (;;) {
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(rest.data()), rest.size(), 0, 0,
                                   matchData_, context_);
        if (rc <= 0)
            return;
        const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(matchData_);
        const PCRE2_SIZE start = pairs[2];
        const PCRE2_SIZE end = pairs[3];
        if (rc < 2 || start == PCRE2_UNSET || end <= start || end > rest.size())
            return;
        const std::string_view link = rest.substr(start, end - start);
        rest.remove_prefix(end);
        found(link);
    }
}
