/*
 * Checks that IRCParser::Parse turns one raw line into a prefix, a command and parameters, or into
 * no message when no command can be read. The caller hands in the prefix of the message before,
 * and the tests pin down the one form of line that keeps it. Message tags are skipped first, and
 * WithoutTags is checked separately for what it leaves. The remaining tests cover the access to
 * parameters and the reading of numeric commands.
 */
#include "irc/IRCParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Collects through ParamCount and GetParam, so the tables compare the whole list at once, its
// length included.
std::vector<std::string> ParamsOf(const IrcMessage& message)
{
    std::vector<std::string> params;
    for (int i = 0; i < message.ParamCount(); ++i)
        params.push_back(message.GetParam(i));
    return params;
}

}  // namespace

TEST(IRCParser, SplitsLines)
{
    // For a line that is not accepted only that flag is compared; the other columns of such a row
    // are not read.
    struct Case {
        std::string line;
        bool accepted;
        std::string nick, user, host, command;
        std::vector<std::string> params;
    };
    // Runs of blanks separate parameters until one starts with a colon; that one keeps the rest
    // with its blanks, so "CMD a  :b  c " gives "a" and "b  c ". A colon inside a word, as in
    // "a:b", is text. A NUL ends the line: "hi" is what remains before it, and a line that starts
    // with one counts as empty.
    const Case cases[] = {
        {":nick!user@host PRIVMSG #chan :hello  world", true, "nick", "user", "host", "PRIVMSG",
         {"#chan", "hello  world"}},
        {"PING :server1", true, "", "", "", "PING", {"server1"}},
        {":server1 001 me :Welcome", true, "server1", "", "", "001", {"me", "Welcome"}},
        {"CMD a  b", true, "", "", "", "CMD", {"a", "b"}},
        {"CMD a   b", true, "", "", "", "CMD", {"a", "b"}},
        {"CMD a ", true, "", "", "", "CMD", {"a"}},
        {"CMD a  ", true, "", "", "", "CMD", {"a"}},
        {"CMD   a", true, "", "", "", "CMD", {"a"}},
        {"CMD a  :b  c ", true, "", "", "", "CMD", {"a", "b  c "}},
        {":s 432  #x :Erroneous Nickname", true, "s", "", "", "432", {"#x", "Erroneous Nickname"}},
        {":s MODE #c +ov  a   b", true, "s", "", "", "MODE", {"#c", "+ov", "a", "b"}},
        {":nick@host PRIVMSG me :hi", true, "nick", "", "host", "PRIVMSG", {"me", "hi"}},
        {"CMD :", true, "", "", "", "CMD", {""}},
        {"CMD a :", true, "", "", "", "CMD", {"a", ""}},
        {"CMD :  x ", true, "", "", "", "CMD", {"  x "}},
        {"CMD a:b :c d :e", true, "", "", "", "CMD", {"a:b", "c d :e"}},
        {"CMD", true, "", "", "", "CMD", {}},
        {":n!u@h CMD", true, "n", "u", "h", "CMD", {}},
        {std::string("PRIVMSG #a :hi\0there", 20), true, "", "", "", "PRIVMSG", {"#a", "hi"}},
        {std::string("\0PRIVMSG x", 10), false, "", "", "", "", {}},
        {"", false, "", "", "", "", {}},
        {" PRIVMSG x", false, "", "", "", "", {"PRIVMSG", "x"}},
        {":n!u@h  PRIVMSG x", true, "n", "u", "h", "PRIVMSG", {"x"}},
        {": CMD", true, "", "", "", "CMD", {}},
        // Message tags: skipped, the rest read as an untagged line.
        {"@time=2024-01-02T03:04:05.678Z;msgid=Ab3 :nick!u@h PRIVMSG #c :text", true, "nick", "u", "h", "PRIVMSG",
         {"#c", "text"}},
        {"@ :n!u@h PRIVMSG #c :empty tags", true, "n", "u", "h", "PRIVMSG", {"#c", "empty tags"}},
        {"@a=;b;c=  :s NOTICE me :empty values", true, "s", "", "", "NOTICE", {"me", "empty values"}},
        {"@k=a\\sb\\:c\\\\d\\r\\n;+vendor/x=\xC3\xA9 :s 001 me :escaped", true, "s", "", "", "001", {"me", "escaped"}},
        {"@t=1 PING :server1", true, "", "", "", "PING", {"server1"}},
        {"@t=1 :abc", true, "old", "old", "old", "abc", {}},
        {"@t=1 CMD :@x y", true, "", "", "", "CMD", {"@x y"}},
        {":n!u@h PRIVMSG #c :@not=tags", true, "n", "u", "h", "PRIVMSG", {"#c", "@not=tags"}},
        {"@only=tags", false, "", "", "", "", {}},
        {"@only=tags  ", false, "", "", "", "", {}},
        {"@", false, "", "", "", "", {}},
        {"@t  PRIVMSG", true, "", "", "", "PRIVMSG", {}},
    };
    // Handed to every row, but "old" is expected in only one, ":abc" behind a tag. The other
    // accepted lines without a prefix must come out with an empty one, so an old sender is not
    // carried over by mistake.
    const HostMask previous("old!old@old");
    for (const Case& c : cases) {
        const std::optional<IrcMessage> message = IRCParser::Parse(c.line, previous);
        EXPECT_EQ(message.has_value(), c.accepted) << c.line;
        // Nothing to look into when the line was refused; reading through an empty optional would
        // be undefined.
        if (!message)
            continue;
        EXPECT_EQ(message->GetPrefix().GetNick(), c.nick) << c.line;
        EXPECT_EQ(message->GetPrefix().GetUser(), c.user) << c.line;
        EXPECT_EQ(message->GetPrefix().GetHost(), c.host) << c.line;
        EXPECT_EQ(message->GetCommand(), c.command) << c.line;
        EXPECT_EQ(ParamsOf(*message), c.params) << c.line;
    }
}

// The blank after the tags goes as well, and a line that is nothing but tags leaves an empty text,
// which Parse refuses.
TEST(IRCParser, WithoutTagsLeavesTheUntaggedLine)
{
    EXPECT_EQ(WithoutTags("@a=b;c :n PRIVMSG x :y"), ":n PRIVMSG x :y");
    EXPECT_EQ(WithoutTags("PING :x"), "PING :x");
    EXPECT_EQ(WithoutTags("@a=b"), "");
    EXPECT_EQ(WithoutTags(""), "");
}

TEST(IRCParser, ColonWithoutBlankKeepsThePreviousPrefix)
{
    const std::optional<IrcMessage> first = IRCParser::Parse(":a!b@c PRIVMSG x :y");
    ASSERT_TRUE(first);
    // With no blank after it, ":abc" has no prefix to end, so the word becomes the command and the
    // prefix passed in stays.
    const std::optional<IrcMessage> bare = IRCParser::Parse(":abc", first->GetPrefix());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetPrefix().Get(), "a!b@c");
    EXPECT_EQ(bare->GetCommand(), "abc");
    EXPECT_EQ(bare->ParamCount(), 0);
    EXPECT_EQ(bare->GetParam(0), "");

    // A line without a leading colon clears the prefix although a filled one is passed in.
    const std::optional<IrcMessage> ping = IRCParser::Parse("PING x", bare->GetPrefix());
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->GetPrefix().Get(), "");
}

// The usual protocol limit of 15 parameters is not applied; server replies that list features can
// be longer.
TEST(IRCParser, ParametersAreUncapped)
{
    std::string line = ":s 005 me";
    for (int i = 1; i <= 20; ++i)
        line += " P" + std::to_string(i) + "=x";
    line += " :are supported";
    const std::optional<IrcMessage> message = IRCParser::Parse(line);
    ASSERT_TRUE(message);
    // "me", twenty features and the trailing text make 22. As "me" has index 0, P20 is at index 20
    // and the trailing text at 21.
    ASSERT_EQ(message->ParamCount(), 22);
    EXPECT_EQ(message->GetParam(0), "me");
    EXPECT_EQ(message->GetParam(20), "P20=x");
    EXPECT_EQ(message->GetParam(21), "are supported");
}

TEST(IRCParser, ParametersPastTheEndAreEmpty)
{
    const std::optional<IrcMessage> message = IRCParser::Parse("CMD d");
    ASSERT_TRUE(message);
    EXPECT_EQ(ParamsOf(*message), std::vector<std::string>{"d"});
    // Any index outside the list gives an empty text, so callers may ask for a parameter without
    // checking the count first.
    EXPECT_EQ(message->GetParam(1), "");
    EXPECT_EQ(message->GetParam(-1), "");
}

TEST(IRCParser, NumericCommands)
{
    struct Case {
        std::string command;
        bool numeric;
        int value;
    };
    // A command is numeric only if it reads as a whole number above zero that fits an int.
    // 2147483648 is one too many and gives 0, as do "12a" and "+5". "-5" keeps its value but is
    // not numeric, so a value other than zero alone does not prove a numeric reply.
    const Case cases[] = {
        {"001", true, 1},
        {"433", true, 433},
        {"000", false, 0},
        {"PRIVMSG", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"-5", false, -5},
        {"+5", false, 0},
        {"12a", false, 0},
    };
    for (const Case& c : cases) {
        // The command is placed between a prefix and parameters, so the text reaches the number
        // check by way of the parser.
        const std::optional<IrcMessage> message = IRCParser::Parse(":s " + c.command + " me :x");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->IsNumeric(), c.numeric) << c.command;
        EXPECT_EQ(message->Numeric(), c.value) << c.command;
    }
    // An empty line gives no message, while a default message exists but is not numeric.
    EXPECT_FALSE(IRCParser::Parse(""));
    EXPECT_FALSE(IrcMessage().IsNumeric());
    EXPECT_EQ(IrcMessage().Numeric(), 0);
}
