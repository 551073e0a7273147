/*
 * Checks the text shown in place of a sender: DecorateNick puts marks chosen by the event kind
 * around a nick, or, when there is no nick at all, gives the kind's label or a star. An empty nick
 * still counts as a nick, so it yields `<>` and not `*`.
 */
#include "irc/NickDecoration.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(NickDecoration, WithNick)
{
    struct Case {
        TIRCEvent kind;
        std::string nick;
        std::string expected;
    };
    // A highlight may carry a name that is already decorated, so `<bob>`, `-bob-`, `[bob]`, `*`
    // and a label pass unchanged, while EvNormal wraps `<bob>` again. A lone 0xC2 byte is not
    // enough to pass for a label. That literal is split because `b` is a hex digit and would
    // otherwise be read as part of the escape.
    const Case cases[] = {
        {EvNormal, "bob", "<bob>"},
        {EvMessage, "bob", "<bob>"},
        {EvOwnMessage, "me", "<me>"},
        {EvCTCP, "bob", ">bob<"},
        {EvDCCChat, "bob", "[bob]"},
        {EvNotice, "bob", "-bob-"},
        {EvAction, "bob", "bob"},
        {EvJoin, "bob", "bob"},
        {EvScript, "bob", "bob"},
        {EvNormal, "", "<>"},
        {EvNotice, "", "--"},
        {EvHighlight, "bob", "<bob>"},
        {EvHighlight, ">bob<", "<>bob<>"},
        {EvHighlight, "<bob>", "<bob>"},
        {EvHighlight, "-bob-", "-bob-"},
        {EvHighlight, "[bob]", "[bob]"},
        {EvHighlight, "*", "*"},
        {EvHighlight, Label("JOIN"), Label("JOIN")},
        {EvHighlight, "\xC2" "bob", "<\xC2" "bob>"},
        {EvHighlight, "", "<>"},
        {EvNormal, "<bob>", "<<bob>>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecorateNick(c.nick, c.kind), c.expected) << int(c.kind) << " " << c.nick;
}

TEST(NickDecoration, WithoutNickGivesLabelOrStar)
{
    struct Case {
        TIRCEvent kind;
        const char* label;  // nullptr: "*"
    };
    const Case cases[] = {
        {EvNormal, nullptr}, {EvMessage, nullptr}, {EvOwnMessage, nullptr},
        {EvJoin, "JOIN"}, {EvPart, "PART"}, {EvQuit, "QUIT"},
        {EvCTCP, "CTCP"}, {EvDCC, "DCC"}, {EvDCCChat, nullptr},
        {EvInfo, nullptr}, {EvError, "ERROR"}, {EvNickChange, "NICK"},
        {EvMOTD, "MOTD"}, {EvAction, nullptr}, {EvWallops, "WALLOP"},
        {EvTopic, "TOPIC"}, {EvKick, "KICK"}, {EvMode, "MODE"},
        {EvNotify, "NOTIFY"}, {EvNotice, nullptr}, {EvInvite, "INVITE"},
        {EvWhois, "WHOIS"}, {EvHighlight, nullptr}, {EvLocal, "LOCAL"},
        {EvScript, "SCRIPT"},
        {static_cast<TIRCEvent>(25), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecorateNick(std::nullopt, c.kind), c.label ? Label(c.label) : std::string("*")) << int(c.kind);
    // Spelled out in bytes, the UTF-8 forms of the two angle quotes, because the table builds its
    // expected values with Label itself and would not notice a change there.
    EXPECT_EQ(DecorateNick(std::nullopt, EvJoin), "\xC2\xAB" "JOIN\xC2\xBB");
}
