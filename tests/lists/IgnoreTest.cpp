/*
 * Checks how a list of ignore entries decides about a received line, both for fixed lines and for
 * messages exchanged over a running server. Lines go through the real parser into a sender and a
 * text, and IsIgnored then takes both: it returns whether to drop the line and may strip the
 * formatting codes from the text in place. Another test covers the hook that reports added entries
 * and what Assign copies.
 */
#include "irc/HostMask.h"
#include "irc/IRCParser.h"
#include "lists/IgnoreMgr.h"
#include "tests/support/Ngircd.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct EntrySetup {
    const char* mask;
    std::uint32_t events;
    bool exclude = false;
};

// Goes through the setters and hands each entry over with Add, the same call that runs the hook,
// so the hook test can use it too. Entries keep the order of the vector, and that order decides
// which one wins.
void AddEntries(IgnoreMgr& ignore, const std::vector<EntrySetup>& entries)
{
    for (const EntrySetup& setup : entries) {
        auto entry = std::make_unique<TIgnore>();
        entry->SetMask(setup.mask);
        entry->SetEvents(setup.events);
        entry->SetExclude(setup.exclude);
        ignore.Add(std::move(entry));
    }
}

// The sender and text of a received PRIVMSG line, through the real parser.
struct Received {
    HostMask sender;
    std::string text;
};

Received Parse(std::string_view line)
{
    // EXPECT is used because the fatal ASSERT macros can't stand in a function that returns a
    // value. The early return then keeps the failed parse from being dereferenced.
    const std::optional<IrcMessage> message = IRCParser::Parse(line);
    EXPECT_TRUE(message) << line;
    if (!message)
        return {};
    // The text is the last parameter: in "PRIVMSG #chan :hi" parameter 0 is the channel and
    // parameter 1 is "hi".
    return {message->GetPrefix(), message->GetParam(message->ParamCount() - 1)};
}

// \x02 switches bold and \x03 with a number sets a colour. Stripping has to remove the digit 4
// along with the \x03, which turns kCodedText into kPlainText.
constexpr const char* kFriendLine = ":friend!~f@friend.example.org PRIVMSG #chan :\x02hi\x03" "4 there";
constexpr const char* kOtherLine = ":other!~o@10.1.2.3 PRIVMSG #chan :\x02hi\x03" "4 there";
constexpr const char* kPlainText = "hi there";
constexpr const char* kCodedText = "\x02hi\x03" "4 there";

}  // namespace

TEST(IgnoreList, FirstMatchingEntryDecides)
{
    // bit is the kind of event asked about, ignored the expected answer, and text what must be
    // left in the string after the call.
    struct Case {
        const char* name;
        std::vector<EntrySetup> entries;
        bool enabled;
        const char* line;
        std::uint32_t bit;
        bool ignored;
        const char* text;
    };
    const Case cases[] = {
        {"switched off", {{"*", IgnoreChannel | IgnoreCodes}}, false, kOtherLine, IgnoreChannel, false, kCodedText},
        {"exemption first: friend is shown",
         {{"friend!*@*", 0, true}, {"*", IgnoreChannel}}, true, kFriendLine, IgnoreChannel, false, kCodedText},
        {"exemption first: others are dropped",
         {{"friend!*@*", 0, true}, {"*", IgnoreChannel}}, true, kOtherLine, IgnoreChannel, true, kCodedText},
        {"broad entry first: friend is dropped too",
         {{"*", IgnoreChannel}, {"friend!*@*", 0, true}}, true, kFriendLine, IgnoreChannel, true, kCodedText},
        {"codes only: shown without codes", {{"*!*@10.1.2.*", IgnoreCodes}}, true, kOtherLine, IgnoreChannel, false,
         kPlainText},
        {"exemption with codes strips", {{"friend!*f@*", IgnoreCodes, true}}, true, kFriendLine, IgnoreChannel, false,
         kPlainText},
        {"the bit asked, but an exemption", {{"*", IgnoreChannel, true}}, true, kOtherLine, IgnoreChannel, false,
         kCodedText},
        {"no match with the bit, a match without it",
         {{"nobody!*@*", IgnoreChannel}, {"other!*@*", IgnorePrivate}, {"*", IgnoreChannel}}, true, kOtherLine,
         IgnoreChannel, false, kCodedText},
        {"other bits of the entry", {{"*", IgnorePrivate | IgnoreNotices | IgnoreDCCChat}}, true, kOtherLine,
         IgnorePrivate, true, kCodedText},
        {"codes bit in the asked bit is no event", {{"*", IgnoreCodes}}, true, kOtherLine, IgnoreCodes, false,
         kPlainText},
        {"masks ignore case", {{"OTHER!*@10.1.2.3", IgnoreChannel}}, true, kOtherLine, IgnoreChannel, true,
         kCodedText},
        {"an empty mask never matches", {{"", IgnoreChannel}}, true, kOtherLine, IgnoreChannel, false, kCodedText},
        {"alternatives", {{"x!*@*;*!~o@*", IgnoreChannel}}, true, kOtherLine, IgnoreChannel, true, kCodedText},
    };
    for (const Case& c : cases) {
        IgnoreMgr ignore;
        ignore.SetEnabled(c.enabled);
        AddEntries(ignore, c.entries);
        Received received = Parse(c.line);
        // Makes sure the codes survived parsing, so that plain text after the call can only be the
        // work of IsIgnored.
        ASSERT_EQ(received.text, kCodedText);
        EXPECT_EQ(ignore.IsIgnored(received.sender, received.text, c.bit), c.ignored) << c.name;
        EXPECT_EQ(received.text, c.text) << c.name;
    }
}

TEST(IgnoreList, AddRunsTheHookAndAssignLeavesItBehind)
{
    IgnoreMgr ignore;
    std::vector<std::string> rows;
    ignore.SetAddHook([&rows](const TIgnore& entry) { rows.push_back(entry.Mask); });
    AddEntries(ignore, {{"a!*@*", IgnoreChannel}, {"b!*@*", IgnorePrivate}});
    EXPECT_EQ(rows, (std::vector<std::string>{"a!*@*", "b!*@*"}));

    IgnoreMgr copy;
    // The two flags are set to opposite values first, so the check below passes only if Assign
    // copies the flag.
    copy.SetEnabled(true);
    ignore.SetEnabled(false);
    copy.Assign(ignore);
    EXPECT_FALSE(copy.IsEnabled());
    ASSERT_EQ(copy.Count(), 2u);
    // Different addresses show that the copy has entries of its own and doesn't share those of the
    // source.
    EXPECT_NE(copy.Get(0), ignore.Get(0));
    AddEntries(copy, {{"c!*@*", 0}});
    EXPECT_EQ(rows.size(), 2u) << "the copy has no hook";

    // The hook is still set on this list and three entries arrive, yet no row may be added.
    ignore.Assign(copy);
    EXPECT_EQ(rows.size(), 2u) << "Assign does not echo the entries";
    // An empty function removes the hook, and Add must then cope with having none to call.
    ignore.SetAddHook({});
    AddEntries(ignore, {{"d!*@*", 0}});
    EXPECT_EQ(rows.size(), 2u);
}

// Two clients on a real server: the entry the /IGNORE path makes from a real
// prefix ("~user", since the server does not ask for ident) drops that
// sender's private messages and nobody else's.
TEST(IgnoreList, KindThreeMaskOfARealPrefix)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient alice;
    ASSERT_TRUE(alice.Connect(server.Port()));
    ASSERT_TRUE(alice.Register("alice"));
    RawIrcClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Register("bob"));
    RawIrcClient carol;
    ASSERT_TRUE(carol.Connect(server.Port()));
    // Registers by hand. Numeric 001 is the server's welcome, and waiting for it ensures that the
    // PRIVMSG below is sent by a registered client.
    ASSERT_TRUE(carol.Send("NICK carol"));
    ASSERT_TRUE(carol.Send("USER carol 0 * :Carol"));
    ASSERT_TRUE(carol.WaitFor(" 001 "));

    ASSERT_TRUE(bob.Send("PRIVMSG alice :from bob"));
    const auto fromBob = alice.WaitFor("PRIVMSG alice :from bob");
    ASSERT_TRUE(fromBob);
    ASSERT_TRUE(carol.Send("PRIVMSG alice :from carol"));
    const auto fromCarol = alice.WaitFor("PRIVMSG alice :from carol");
    ASSERT_TRUE(fromCarol);

    Received bobs = Parse(*fromBob);
    Received carols = Parse(*fromCarol);
    ASSERT_EQ(bobs.sender.GetNick(), "bob");
    ASSERT_EQ(bobs.sender.GetUser().substr(0, 1), "~") << bobs.sender.Get();

    IgnoreMgr ignore;
    // Starts with an empty mask, which matches nobody, and then sets the real one on the stored
    // entry through Get.
    AddEntries(ignore, {{"", IgnorePrivate | IgnoreNotices | IgnoreDCCChat}});
    ignore.Get(0)->SetMask(bobs.sender.GetMask(3));
    // A mask of kind 3 leaves the nick open and begins the user part with a star, so it still fits
    // after a nick change.
    EXPECT_EQ(ignore.Get(0)->Mask.substr(0, 3), "*!*") << ignore.Get(0)->Mask;
    EXPECT_TRUE(ignore.IsIgnored(bobs.sender, bobs.text, IgnorePrivate)) << ignore.Get(0)->Mask;
    // The mask fits, but the entry has no channel bit, so the same sender stays visible in
    // channels.
    EXPECT_FALSE(ignore.IsIgnored(bobs.sender, bobs.text, IgnoreChannel));
    EXPECT_FALSE(ignore.IsIgnored(carols.sender, carols.text, IgnorePrivate)) << carols.sender.Get();
}
