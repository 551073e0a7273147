// Compares MatchStr and HostMask::Match with a plain recursive matcher.
// Input: one flag byte (bit 0: floating), then text "\n" pattern.
#include "irc/HostMask.h"
#include "irc/MatchStr.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxLength = 300;

// Memoised: does text[t..] match pattern[p..]?
class ReferenceMatcher {
public:
    // One cell for each pair of positions, both ends included, hence the + 1. Each pair is
    // computed once, which keeps patterns with many stars from taking exponential time.
    ReferenceMatcher(std::string_view text, std::string_view pattern)
        : text_(text), pattern_(pattern), memo_((text.size() + 1) * (pattern.size() + 1), kUnknown)
    {
    }

    bool Matches(std::size_t t, std::size_t p)
    {
        // The reference stays valid through the recursion because memo_ is never resized.
        signed char& known = memo_[t * (pattern_.size() + 1) + p];
        if (known == kUnknown)
            known = Compute(t, p) ? 1 : 0;
        return known == 1;
    }

private:
    static constexpr signed char kUnknown = -1;

    bool Compute(std::size_t t, std::size_t p)
    {
        // The pattern must cover the whole text, not just a beginning of it.
        if (p == pattern_.size())
            return t == text_.size();
        // A star either stands for nothing or takes one character and stays in place. It is the
        // only wildcard; a '?' matches just itself.
        if (pattern_[p] == '*')
            return Matches(t, p + 1) || (t < text_.size() && Matches(t + 1, p));
        return t < text_.size() && AsciiLower(text_[t]) == AsciiLower(pattern_[p]) && Matches(t + 1, p + 1);
    }

    std::string_view text_;
    std::string_view pattern_;
    std::vector<signed char> memo_;
};

// Tries the alternatives between semicolons until one matches. Empty ones are skipped: ";;a" tries
// only "a", and an empty pattern matches nothing, not even an empty text.
bool ReferenceMatch(std::string_view text, std::string_view pattern, bool floating)
{
    std::size_t start = 0;
    while (start < pattern.size()) {
        std::size_t end = pattern.find(';', start);
        if (end == std::string_view::npos)
            end = pattern.size();
        if (end > start) {
            // Floating frees only the front: "b" then matches "ab" but not "abc".
            std::string alternative(floating ? "*" : "");
            alternative.append(pattern.substr(start, end - start));
            if (ReferenceMatcher(text, alternative).Matches(0, 0))
                return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool floating = data[0] & 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = input.find('\n');
    if (split == std::string_view::npos)
        return 0;
    const std::string_view text = input.substr(0, std::min(split, kMaxLength));
    const std::string_view pattern = input.substr(split + 1).substr(0, kMaxLength);

    if (MatchStr(text, pattern, floating) != ReferenceMatch(text, pattern, floating))
        std::abort();

    // The reference gets mask.Get() instead of the raw text, so both sides judge the mask as
    // HostMask holds it.
    const HostMask mask(text);
    if (mask.Match(pattern) != ReferenceMatch(mask.Get(), pattern, false))
        std::abort();
    return 0;
}
