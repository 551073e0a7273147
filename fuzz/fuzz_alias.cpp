// Compares the alias and double-click template expansion with a plain
// step-by-step reference that cuts the handled text off the front of a copy.
// Input: template "\n" raw arguments; the words are the arguments split at
// blanks.
#include "lists/CommandTemplates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Applies to the template and to the arguments separately.
constexpr std::size_t kMaxLength = 400;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Each round copies the text before the next '%', handles the sequence and erases both from t, so
// inserted text is never scanned again. An unknown letter vanishes with its '%': "a%xb" gives
// "ab". A '%' at the very end vanishes too.
std::string ReferenceExpand(std::string t, std::string_view raw, const std::vector<std::string>& words,
                            bool numbered)
{
    std::string r;
    for (;;) {
        const std::size_t p = t.find('%');
        if (p == std::string::npos)
            return r + t;
        r += t.substr(0, p);
        std::size_t done = p + 1;
        if (p + 1 < t.size()) {
            const char next = t[p + 1];
            done = p + 2;
            if (next == '%') {
                r += '%';
            } else if (next == 's') {
                r += raw;
            } else if (numbered && IsDigit(next)) {
                std::size_t end = p + 1;
                while (end < t.size() && IsDigit(t[end]))
                    ++end;
                const std::string digits = t.substr(p + 1, end - p - 1);
                long long n = 0;
                for (const char c : digits) {
                    // A number above 2147483647 becomes 1, yet all its digits are consumed: with
                    // the words "x" and "y", "%2147483648" gives "x".
                    n = n * 10 + (c - '0');
                    if (n > 2147483647LL) {
                        n = 1;
                        break;
                    }
                }
                // "%0" and numbers past the last word expand to nothing.
                if (n >= 1 && static_cast<std::size_t>(n) <= words.size())
                    r += words[static_cast<std::size_t>(n) - 1];
                done = end;
            }
        }
        t.erase(0, done);
    }
}

// Every single blank separates, so empty words are kept: two blanks between "a" and "b" give "a",
// "" and "b".
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // The <= lets a trailing blank yield a last empty word, and an empty text one empty word.
    while (start <= text.size()) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos)
            blank = text.size();
        words.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    // Without a newline, split is npos: the template is the input's first 400 bytes at most, and
    // the arguments stay empty.
    const std::string_view command = input.substr(0, std::min(split, kMaxLength));
    const std::string_view raw =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1).substr(0, kMaxLength);
    const std::vector<std::string> words = Words(raw);

    if (ExpandAliasTemplate(command, raw, words) != ReferenceExpand(std::string(command), raw, words, true))
        std::abort();
    // Here digits are no placeholders, so the reference drops "%1" like an unknown letter.
    if (ExpandDblClickTemplate(command, raw) != ReferenceExpand(std::string(command), raw, {}, false))
        std::abort();
    return 0;
}
