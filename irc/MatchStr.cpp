#include "irc/MatchStr.h"

#include "platform/Text.h"

#include <cstddef>

namespace {

// One alternative, without ";". Iterative with a single backtrack point: on
// a mismatch the last "*" seen takes one more byte and matching resumes just
// after it. A later "*" replaces the point, as everything before it is then
// matched in the leftmost way, which never loses a match.
bool MatchAlternative(std::string_view text, std::string_view pattern, bool floating)
{
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t resumePattern = floating ? 0 : kNone;  // just after the last "*"
    std::size_t resumeText = 0;                        // where that "*" ends now
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            resumePattern = ++p;
            resumeText = t;
        } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(text[t])) {
            ++p;
            ++t;
        } else if (resumePattern != kNone) {
            p = resumePattern;
            t = ++resumeText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchStr(std::string_view text, std::string_view pattern, bool floating)
{
    std::size_t start = 0;
    while (start < pattern.size()) {
        std::size_t end = pattern.find(';', start);
        if (end == std::string_view::npos)
            end = pattern.size();
        if (end > start && MatchAlternative(text, pattern.substr(start, end - start), floating))
            return true;
        start = end + 1;
    }
    return false;
}

bool MatchStr(const char* text, const char* pattern, bool floating)
{
    if (!text || !pattern)
        return false;
    return MatchStr(std::string_view(text), std::string_view(pattern), floating);
}
