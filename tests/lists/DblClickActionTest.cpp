/*
 * Tests what a double click does. DblClickAction combines a stored kind and command template with
 * the place clicked (nick, channel, query or server) and turns them into calls on a DblClickHost.
 * RecordingHost notes these calls as text.
 */
#include "lists/CommandTemplates.h"
#include "lists/DblClickAction.h"
#include "lists/DblClickHost.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Comparing the whole list checks which call was made, with what argument, and that nothing else
// was called.
class RecordingHost : public DblClickHost {
public:
    void RunCommand(const std::string& line) override { calls.push_back("run " + line); }
    void OpenQuery(const std::string& nick) override { calls.push_back("query " + nick); }
    void OpenChannelProperties() override { calls.push_back("properties"); }

    std::vector<std::string> calls;
};

}  // namespace

TEST(DblClickExpansion, KnowsOnlyPercentAndS)
{
    struct Case {
        const char* command;
        const char* expanded;
    };
    // Unlike alias templates, these have no numbered words, so `%1` vanishes as unknown letters
    // do. In `%%s` the first two characters become a plain `%`, and the `s` after them is ordinary
    // text.
    const Case cases[] = {
        {"MSG %s hi", "MSG bob hi"}, {"MSG %1 x", "MSG  x"}, {"100%% %s", "100% bob"},
        {"%S%q%s%", "bob"},          {"", ""},               {"%%s", "%s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandDblClickTemplate(c.command, "bob"), c.expanded) << c.command;
    EXPECT_EQ(ExpandDblClickTemplate("x %s", "%s%%"), "x %s%%") << "inserted text is not scanned";
}

TEST(DblClickAction, EachKindReachesItsHostCall)
{
    enum Place { Nick, Channel, Query, Server };
    struct Case {
        Place place;
        std::uint8_t kind;
        const char* command;
        std::vector<std::string> calls;
    };
    // Opening a query has an effect on a nick alone, and kinds outside the named ones, such as 7
    // and 0xFF, do nothing anywhere. An empty command is still run, as an empty line.
    const Case cases[] = {
        {Nick, DblClickDefault, "", {"run WHOIS bob"}},
        {Nick, DblClickOpenQuery, "", {"query bob"}},
        {Nick, DblClickCallCommand, "MSG %s hi", {"run MSG bob hi"}},
        {Nick, DblClickCallCommand, "", {"run "}},
        {Nick, 7, "MSG %s", {}},
        {Channel, DblClickDefault, "", {"properties"}},
        {Channel, DblClickOpenQuery, "", {}},
        {Channel, DblClickCallCommand, "MODE %s", {"run MODE #chan"}},
        {Query, DblClickDefault, "", {"run WHOIS pal"}},
        {Query, DblClickOpenQuery, "", {}},
        {Query, DblClickCallCommand, "CTCP %s VERSION", {"run CTCP pal VERSION"}},
        {Server, DblClickDefault, "", {"run RAW LUSERS"}},
        {Server, DblClickOpenQuery, "", {}},
        {Server, DblClickCallCommand, "RAW STATS u %s", {"run RAW STATS u irc.example.org"}},
        {Server, 0xFF, "", {}},
    };
    for (const Case& c : cases) {
        DblClickAction action;
        action.Kind = c.kind;
        action.Command = c.command;
        RecordingHost host;
        switch (c.place) {
        case Nick:
            action.PerformOnNick(host, "bob");
            break;
        case Channel:
            action.PerformOnChannel(host, "#chan");
            break;
        case Query:
            action.PerformOnQuery(host, "pal");
            break;
        case Server:
            action.PerformOnServer(host, "irc.example.org");
            break;
        }
        // Without the cast, the stream would print the 8-bit kind as a character.
        EXPECT_EQ(host.calls, c.calls) << "place " << c.place << " kind " << int(c.kind) << " " << c.command;
    }
}
