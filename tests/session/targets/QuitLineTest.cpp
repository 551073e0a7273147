// The line of a QUIT, made once and completed for each channel: its text,
// and its form without formatting codes, which must be what stripping the
// whole line gives whatever codes the nick, host, reason or channel hold.
#include "irc/FormattingCodes.h"
#include "irc/HostMask.h"
#include "session/targets/QuitLine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Each case states the text and the stripped text in full, so a wrong line shows up here even if
// building and stripping were to go wrong in the same way. The random test below compares the two
// only with each other.
TEST(QuitLine, TextAndStrippedTextForEachChannel)
{
    struct Case {
        const char* what;
        std::string prefix;
        std::string reason;
        std::string channel;
        std::string text;
        std::string stripped;
    };
    // Literals such as "\x02" "bye" are split because a hex escape takes every hex digit after it,
    // and b would be one. A \x04 swallows the next six characters whatever they are: after the
    // host it takes ") has ", leaving "u@hquit", and after the channel it takes " (reas", leaving
    // "#con)".
    const Case cases[] = {
        {"plain", "bob!u@bob.host", "gone", "#a", "bob (u@bob.host) has quit #a (gone)",
         "bob (u@bob.host) has quit #a (gone)"},
        {"codes in the reason", "bob!u@h", "\x02" "bye\x02 \x03" "4,12red", "#a",
         "bob (u@h) has quit #a (\x02" "bye\x02 \x03" "4,12red)", "bob (u@h) has quit #a (bye red)"},
        {"a colour at the end of the host takes no digits", "bob!u@h\x03", "1", "#a",
         "bob (u@h\x03) has quit #a (1)", "bob (u@h) has quit #a (1)"},
        {"a direct colour in the host stays in the head", "bob!u@h\x04", "why", "#a",
         "bob (u@h\x04) has quit #a (why)", "bob (u@hquit #a (why)"},
        {"a direct colour in the channel reaches into the reason", "bob!u@h", "reason", "#c\x04",
         "bob (u@h) has quit #c\x04 (reason)", "bob (u@h) has quit #con)"},
        {"a colour ending the channel stops at the blank", "bob!u@h", "12 o'clock", "#c\x03",
         "bob (u@h) has quit #c\x03 (12 o'clock)", "bob (u@h) has quit #c (12 o'clock)"},
        {"an empty reason", "bob!u@h", "", "#a", "bob (u@h) has quit #a ()", "bob (u@h) has quit #a ()"},
    };
    for (const Case& c : cases) {
        const QuitLine line(HostMask(c.prefix), c.reason);
        EXPECT_EQ(line.Reason(), c.reason) << c.what;
        EXPECT_EQ(line.Text(c.channel), c.text) << c.what;
        EXPECT_EQ(line.Stripped(c.channel), c.stripped) << c.what;
    }
}

TEST(QuitLine, StrippedIsTheWholeLineStripped)
{
    // Pieces rich in codes and digits, ends of pieces included.
    static const char* const tokens[] = {"\x02", "\x03", "\x04", "\x0F", "\x1F", "\x16", "\t", "1", "23", ",",
                                         ",4", "a", "Zz", " ", "(", ")", "#", "@", "\xC3\xA9"};
    // The seed is fixed, so every run draws the same pieces and a failure can be repeated.
    std::mt19937 random(20261218);
    // Joins zero to five tokens, so a piece may be empty, or may end in a colour code whose digits
    // would have to come from the text after it.
    const auto piece = [&] {
        std::string text;
        for (int n = static_cast<int>(random() % 6); n > 0; --n)
            text += tokens[random() % std::size(tokens)];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        // The fixed first characters keep nick, host and channel from being empty when the piece
        // is.
        const std::string nick = "n" + piece();
        const std::string host = "u@" + piece();
        const std::string channel = "#" + piece();
        const QuitLine line(HostMask(nick + "!" + host), piece());
        // The assertion ends the test at the first mismatch, and PrintToString makes the control
        // bytes readable in the message.
        ASSERT_EQ(line.Stripped(channel), StripFormatting(line.Text(channel)))
            << testing::PrintToString(line.Text(channel));
    }
}

}  // namespace
