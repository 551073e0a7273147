// What the buffer search looks for in a row's raw text (formatting codes
// included): a text, found in the row as shown without regard to case
// (Unicode's folding), or a PCRE2 pattern (caseless, ungreedy, byte mode,
// each row limited to 100000 match steps; a row that runs into the limit is
// not found).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class BufferSearch {
public:
    // An empty text finds nothing.
    static BufferSearch ForText(std::string_view text);
    // None when the pattern does not compile.
    static std::optional<BufferSearch> ForPattern(std::string_view pattern);

    BufferSearch(BufferSearch&&) noexcept;
    BufferSearch& operator=(BufferSearch&&) noexcept;
    ~BufferSearch();

    bool Matches(std::string_view row) const;
    // Whether the pattern runs as machine code.
    bool UsesJit() const;

private:
    struct Pattern;
    BufferSearch();

    std::string folded_;
    std::unique_ptr<Pattern> pattern_;
};
