/*
 * Checks where WrapRowText cuts a row, first against worked examples and then against
 * BisectedWrap, a slower reference, on random rows. FixedMeasurer gives characters fixed widths,
 * so the expected cuts can be worked out by hand. Lines come back as byte offsets and lengths into
 * the row, formatting codes included. In the reference, BisectedWrap collects text until it is too
 * wide, BisectedBytesToRemove says how much of it goes back, and the next line starts from there.
 */
#include "tests/windows/WindowsTestSupport.h"
#include "windows/view/RowBytes.h"
#include "windows/view/RowWrap.h"

#include "irc/FormattingCodes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One unit a character, two when bold.
const FixedMeasurer kUnits(1, 2, 10);
const DrawBase kPlainBlack{};

// Whether the row is UTF-8 is decided once for the whole text, not line by line, and the returned
// strings still hold their code bytes.
std::vector<std::string> Wrap(const std::string& text, int width)
{
    std::vector<std::string> lines;
    for (const LineSpan& span : WrapRowText(text, RowIsUtf8(text), width, kUnits, kPlainBlack))
        lines.push_back(text.substr(span.start, span.length));
    return lines;
}

}  // namespace

TEST(RowWrap, LineBreaks)
{
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // In "abcdefgh\x02ijkl" the runs measure 8 and 8, so x is 16. Taking off all 12 letters at the
    // bold width gives -8, and 9 letters fit since 18 - 8 is 10. Three bytes are removed, and the
    // step past the next character leaves "abcdefgh\x02ij". The step past one character is also
    // why a plain line holds 11 letters at width 10, and why width 0 still moves on.
    const Case cases[] = {
        {"empty text has no lines", "", 10, {}},
        {"fits", "short", 10, {"short"}},
        {"exactly the width is one line", "abcdefghij", 10, {"abcdefghij"}},
        {"a word wider than the area: what fits plus one more byte", "abcdefghijklmnopqrstuvwxyz", 10,
         {"abcdefghijk", "lmnopqrstuv", "wxyz"}},
        {"cut at the last fitting blank, which stays on the line", "hello world again", 10, {"hello ", "world ", "again"}},
        {"a leading blank can be the cut", " abcdefghijkl", 10, {" ", "abcdefghijk", "l"}},
        {"bold is measured wider", "\x02" "abcdefgh", 10, {"\x02" "abcdef", "gh"}},
        {"the collected text is measured in the last run's style",
         "abcdefgh\x02ijkl", 10, {"abcdefgh\x02ij", "kl"}},
        {"a code among the removed bytes moves the cut by its length",
         "abc \x02" "defghijk", 10, {"abc \x02", "defghijk"}},
        {"a UTF-8 row keeps the character that does not fit whole",
         "abcdefghij\xC3\xA9z", 10, {"abcdefghij\xC3\xA9", "z"}},
        {"a UTF-8 row cut character by character",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"a Windows-1252 row is cut byte by byte", "abcdefghij\xE9z", 10, {"abcdefghij\xE9", "z"}},
        {"a width of zero or less still moves one character a line", "abc", 0, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.what;
}

TEST(RowWrap, LongRunsWithoutCodesDoNotOverrun)
{
    const std::string text(3000, 'x');
    // Each full line takes the 100 bytes that fit and one more, so 29 lines use 2929 bytes and the
    // thirtieth has the last 71.
    const std::vector<std::string> lines = Wrap(text, 100);
    ASSERT_EQ(lines.size(), 30u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 101u) << i;
    EXPECT_EQ(lines.back().size(), 3000u - 29u * 101u);
}

// A code that the cut moves onto the next line is applied once, so the next
// line is measured in the state it is drawn in: "c" stays bold.
TEST(RowWrap, ACodeCarriedToTheNextLineIsAppliedOnce)
{
    // The first line measures 9 + 20 = 29, and its 19 letters at the bold width are 38, which
    // leaves x at -9. The second line starts from that: -9 + 3 + 20 is 14, less 26 for its 13
    // letters is -12, so 11 letters fit and a twelfth is kept, three b and nine c.
    EXPECT_EQ(Wrap("aaaa bbbb\x02" "cccccccccc", 10),
              (std::vector<std::string>{"aaaa b", "bbb\x02" "ccccccccc", "c"}));
}

namespace {

// The wrapping as it was first written: every prefix decoded and measured as
// a whole, the cut found by bisection. Kept as the reference for the sums of
// advances that replaced it.
std::size_t BisectedBytesToRemove(const std::string& collected, bool utf8, int x, int width, TextStyle style,
                                  const TextMeasurer& measurer)
{
    const std::string_view text(collected);
    const auto fits = [&](std::size_t length) {
        return measurer.Width(DecodeRowPiece(text.substr(0, length), utf8), style) + x <= width;
    };
    // Returns the index of the last candidate length that fits, or -1 if none does. Candidates
    // must be ascending, as the bisection relies on longer prefixes being no narrower. For blanks
    // at 5 and 11 and ten units, 11 fails, 5 fits, and the result is 0.
    const auto lastFitting = [&](const std::vector<std::size_t>& candidates) {
        std::size_t low = 0;
        std::size_t high = candidates.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (fits(candidates[middle]))
                low = middle + 1;
            else
                high = middle;
        }
        return static_cast<int>(low) - 1;
    };
    if (fits(text.size()))
        return 0;
    std::vector<std::size_t> blanks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            blanks.push_back(i);
    }
    std::size_t limit = text.size();
    if (!blanks.empty()) {
        const int blank = lastFitting(blanks);
        // The count includes the blank itself; the caller then steps past one character, which
        // puts the blank back at the end of the line.
        if (blank >= 0)
            return text.size() - blanks[static_cast<std::size_t>(blank)];
        // No blank fits, so the cut has to fall inside the first word, and positions from the
        // first blank on need not be tried.
        limit = blanks.front();
    }
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < limit; ++i) {
        if (IsCharStart(text, i, utf8))
            starts.push_back(i);
    }
    const int kept = lastFitting(starts);
    // When not even the empty prefix fits, because x is already past the width, the whole text is
    // removed and the caller's one-character step is all the line gets.
    return text.size() - (kept >= 0 ? starts[static_cast<std::size_t>(kept)] : 0);
}

std::vector<LineSpan> BisectedWrap(std::string_view text, bool utf8, int width, const TextMeasurer& measurer,
                                   const DrawBase& base)
{
    std::vector<LineSpan> lines;
    // lineState is the formatting at the start of a line and advances only over the codes that
    // line keeps. The inner loop works on a copy, since it reads ahead into text that may go back
    // to the next line.
    DrawState lineState = ResetState(base);
    // Not set back to zero for a new line: what the subtraction below leaves in x carries over. It
    // is 0 after a line in one style and can be negative after mixed styles.
    int x = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        DrawState state = lineState;
        std::size_t pos = start;
        std::string collected;
        // Codes change the state but are not collected, so collected can be shorter than the bytes
        // walked over. The loop ends at the end of the text or once x is past the width, so x
        // equal to the width means the text is used up.
        do {
            while (pos < text.size() && !IsTextByte(text[pos]))
                pos = ApplyCode(state, base, text, pos);
            const std::size_t runStart = pos;
            while (pos < text.size() && IsTextByte(text[pos]))
                ++pos;
            if (pos > runStart) {
                const std::string_view run = text.substr(runStart, pos - runStart);
                collected += run;
                x += measurer.Width(DecodeRowPiece(run, utf8), state.Style());
            }
        } while (pos < text.size() && x <= width);
        if (x < width)
            break;
        x -= measurer.Width(DecodeRowPiece(collected, utf8), state.Style());
        const std::size_t removed = BisectedBytesToRemove(collected, utf8, x, width, state.Style(), measurer);
        // removed counts text bytes only, while pos counts codes too, so a code within the removed
        // part shifts the cut towards the end. The step to the next character start guarantees
        // progress, and min() holds it at the end when nothing was removed.
        const std::size_t next = std::min(NextCharStart(text, pos - removed, utf8), text.size());
        lines.push_back({start, next - start});
        ApplyLineCodes(lineState, base, text.substr(start, next - start));
        start = next;
    }
    // Reached with text left over only through the break above, when the rest is narrower than the
    // width. Empty text gets no span at all.
    if (start < text.size())
        lines.push_back({start, text.size() - start});
    return lines;
}

}  // namespace

// Random rows of words, blanks, codes, two-byte characters and now and then
// a byte that makes the row Windows-1252, at random widths and measures;
// every other row has no codes, as most rows have none.
TEST(RowWrap, SumsOfAdvancesCutWhereMeasuredPrefixesDid)
{
    const char* pieces[] = {"a", "bb", " ", "  ", "www.example.org", "\xC3\xA9", "\xE2\x82\xAC", "\xE9",
                            "\x02", "\x1F", "\x16", "\x0F", "\x03" "4", "\x03" "12,3"};
    // The first eight pieces hold no formatting codes; a piece added among them has to be counted
    // here, and codes must stay behind them.
    constexpr std::size_t kWithoutCodes = 8;
    const FixedMeasurer measurers[] = {FixedMeasurer(1, 2, 10), FixedMeasurer(6, 8, 12), FixedMeasurer(3, 3, 10)};
    // The fixed seed gives the same rows in each run, so the round number in a failure message is
    // enough to find the row again.
    std::mt19937 random(20240102);
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 60);
        const std::size_t choices = round % 2 == 0 ? std::size(pieces) : kWithoutCodes;
        for (int i = 0; i < count; ++i)
            text += pieces[random() % choices];
        // Gives widths from -5 to 84, so widths of zero and less are covered too.
        const int width = static_cast<int>(random() % 90) - 5;
        const FixedMeasurer& measurer = measurers[random() % std::size(measurers)];
        const DrawBase base{0, random() % 4 == 0, false, 0xFFFFFF};
        const bool utf8 = RowIsUtf8(text);
        ASSERT_EQ(WrapRowText(text, utf8, width, measurer, base), BisectedWrap(text, utf8, width, measurer, base))
            << "round " << round << " width " << width << ": " << text;
    }
}
