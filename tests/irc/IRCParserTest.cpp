#include "irc/IRCParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ParamsOf(const IRCParser& parser)
{
    std::vector<std::string> params;
    for (int i = 0; i < parser.ParamCount(); ++i)
        params.push_back(parser.GetParam(i));
    return params;
}

}  // namespace

TEST(IRCParser, SplitsLines)
{
    struct Case {
        std::string line;
        bool accepted;
        std::string nick, user, host, command;
        std::vector<std::string> params;
    };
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
    };
    for (const Case& c : cases) {
        IRCParser parser;
        parser.Parse(":old!old@old X");
        EXPECT_EQ(parser.Parse(c.line), c.accepted) << c.line;
        EXPECT_EQ(parser.GetPrefix().GetNick(), c.nick) << c.line;
        EXPECT_EQ(parser.GetPrefix().GetUser(), c.user) << c.line;
        EXPECT_EQ(parser.GetPrefix().GetHost(), c.host) << c.line;
        EXPECT_EQ(parser.GetCommand(), c.command) << c.line;
        EXPECT_EQ(ParamsOf(parser), c.params) << c.line;
    }
}

TEST(IRCParser, ColonWithoutBlankKeepsThePreviousPrefix)
{
    IRCParser parser;
    ASSERT_TRUE(parser.Parse(":a!b@c PRIVMSG x :y"));
    EXPECT_TRUE(parser.Parse(":abc"));
    EXPECT_EQ(parser.GetPrefix().Get(), "a!b@c");
    EXPECT_EQ(parser.GetCommand(), "abc");
    EXPECT_EQ(parser.ParamCount(), 0);
    EXPECT_EQ(parser.GetParam(0), "");

    EXPECT_TRUE(parser.Parse("PING x"));
    EXPECT_EQ(parser.GetPrefix().Get(), "");
}

TEST(IRCParser, ParametersAreUncapped)
{
    std::string line = ":s 005 me";
    for (int i = 1; i <= 20; ++i)
        line += " P" + std::to_string(i) + "=x";
    line += " :are supported";
    IRCParser parser;
    ASSERT_TRUE(parser.Parse(line));
    ASSERT_EQ(parser.ParamCount(), 22);
    EXPECT_EQ(parser.GetParam(0), "me");
    EXPECT_EQ(parser.GetParam(20), "P20=x");
    EXPECT_EQ(parser.GetParam(21), "are supported");
}

TEST(IRCParser, ShorterLineLeavesNoStaleParameters)
{
    IRCParser parser;
    ASSERT_TRUE(parser.Parse("CMD a b c"));
    ASSERT_TRUE(parser.Parse("CMD d"));
    EXPECT_EQ(ParamsOf(parser), std::vector<std::string>{"d"});
    EXPECT_EQ(parser.GetParam(1), "");
    EXPECT_EQ(parser.GetParam(-1), "");
}

TEST(IRCParser, NumericCommands)
{
    struct Case {
        std::string command;
        bool numeric;
        int value;
    };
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
        IRCParser parser;
        ASSERT_TRUE(parser.Parse(":s " + c.command + " me :x"));
        EXPECT_EQ(parser.IsNumeric(), c.numeric) << c.command;
        EXPECT_EQ(parser.Numeric(), c.value) << c.command;
    }

    IRCParser parser;
    ASSERT_TRUE(parser.Parse("001 me"));
    EXPECT_FALSE(parser.Parse(""));
    EXPECT_FALSE(parser.IsNumeric());
    EXPECT_EQ(parser.Numeric(), 0);
}
