/*
 * Checks the small printf-like formatter that builds protocol lines. FormatArgKindOf sorts an
 * argument type into a kind, FormatFits compares those kinds with the conversions in the format,
 * and FormatLine produces the text. Line ends belong to the format alone: an argument is cut at
 * its first CR, LF or NUL, so it cannot start a second line. The result is limited to
 * kMaxFormattedLine bytes.
 */
#include "platform/socket/LineFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Kind = FormatArgKind;

TEST(LineFormat, FormatFitsItsArguments)
{
    struct Case {
        const char* format;
        std::vector<Kind> kinds;
        bool fits;
    };
    // %s takes Text, %d and %i take Signed and %u takes Unsigned, one argument for each, while %%
    // takes none. Signedness must match exactly, and widths, other conversions and a lone final %
    // are refused.
    const Case cases[] = {
        {"QUIT\r\n", {}, true},
        {"PONG %s\r\n", {Kind::Text}, true},
        {"NICK %s\r\nUSER %s %d * :%s\r\n", {Kind::Text, Kind::Text, Kind::Signed, Kind::Text}, true},
        {"PING LAG%u\r\n", {Kind::Unsigned}, true},
        {"%i%%", {Kind::Signed}, true},
        {"100%%", {}, true},
        {"PONG %s\r\n", {Kind::Signed}, false},
        {"PING LAG%u\r\n", {Kind::Signed}, false},
        {"%d", {Kind::Unsigned}, false},
        {"PONG %s\r\n", {}, false},
        {"PONG\r\n", {Kind::Text}, false},
        {"PONG %s %s\r\n", {Kind::Text}, false},
        {"%x", {Kind::Unsigned}, false},
        {"%5s", {Kind::Text}, false},
        {"trailing %", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFits(c.format, c.kinds), c.fits) << c.format;
}

TEST(LineFormat, ArgumentKinds)
{
    // Settled at compile time, so a wrong kind stops the build. A 16-bit unsigned type stays
    // Unsigned although C++ would promote it to int in arithmetic.
    static_assert(FormatArgKindOf<const char*>() == Kind::Text);
    static_assert(FormatArgKindOf<char[6]>() == Kind::Text);
    static_assert(FormatArgKindOf<std::string>() == Kind::Text);
    static_assert(FormatArgKindOf<std::string_view>() == Kind::Text);
    static_assert(FormatArgKindOf<int>() == Kind::Signed);
    static_assert(FormatArgKindOf<std::int64_t>() == Kind::Signed);
    static_assert(FormatArgKindOf<unsigned>() == Kind::Unsigned);
    static_assert(FormatArgKindOf<std::uint16_t>() == Kind::Unsigned);
}

TEST(LineFormat, Lines)
{
    // A typed variable, since a bare nullptr would not have the type const char*. As text it
    // prints as nothing.
    const char* none = nullptr;
    // Only the argument is cut: "tok\r\nQUIT" gives "tok", and the \r\n of the format still
    // follows. An argument that begins with CR shrinks to nothing and leaves "NICK \r\n". The
    // numbers include the largest 32-bit unsigned value and one that needs 64 bits.
    const std::pair<std::string, std::string> cases[] = {
        {FormatLine("QUIT :%s\r\n", "bye"), "QUIT :bye\r\n"},
        {FormatLine("PONG %s\r\n", std::string("tok\r\nQUIT")), "PONG tok\r\n"},
        {FormatLine("PONG %s\r\n", std::string("a\nb")), "PONG a\r\n"},
        {FormatLine("PONG %s\r\n", std::string("a\0b", 3)), "PONG a\r\n"},
        {FormatLine("NICK %s\r\n", std::string_view("\rnick")), "NICK \r\n"},
        {FormatLine("NICK %s\r\nUSER %s %d * :%s\r\n", "n", std::string("u"), 8, "Real Name"),
         "NICK n\r\nUSER u 8 * :Real Name\r\n"},
        {FormatLine("PING LAG%u\r\n", 4294967295u), "PING LAG4294967295\r\n"},
        {FormatLine("%d %i", -12, std::int64_t{-9000000000}), "-12 -9000000000"},
        {FormatLine("100%% %s", "\xC3\xA9t\xC3\xA9"), "100% \xC3\xA9t\xC3\xA9"},
        {FormatLine("[%s]", none), "[]"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

TEST(LineFormat, LongLinesAreCutWithoutSplittingACharacter)
{
    const std::string ascii(5000, 'a');
    // "PRIVMSG #c :" takes 12 bytes, which leaves the limit minus 12 for the text. The limit
    // covers the whole line, so the \r\n at the end falls away too.
    EXPECT_EQ(FormatLine("PRIVMSG #c :%s\r\n", ascii), "PRIVMSG #c :" + std::string(kMaxFormattedLine - 12, 'a'));

    // With its two line-end bytes this is exactly kMaxFormattedLine long, and the limit itself
    // still fits.
    const std::string exact(kMaxFormattedLine - 2, 'b');
    EXPECT_EQ(FormatLine("%s\r\n", exact), exact + "\r\n");

    // "é" would straddle the limit: it goes whole.
    const std::string accented = std::string(kMaxFormattedLine - 1, 'c') + "\xC3\xA9";
    EXPECT_EQ(FormatLine("%s", accented), std::string(kMaxFormattedLine - 1, 'c'));
}

}  // namespace
