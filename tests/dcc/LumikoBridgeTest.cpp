// The video-chat bridge on one connection, fed received lines, with the
// stand-in library or none.
#include "dcc/LumikoBridge.h"
#include "dcc/LumikoLibrary.h"
#include "dcc/LumikoPeers.h"
#include "lists/IgnoreMgr.h"
#include "tests/dcc/LumikoTestSupport.h"
#include "tests/session/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The line ends at the colon that opens the trailing parameter, so a message body can be appended
// directly. "me" is the connection's own nick.
const std::string kFrom = ":bob!b@bob.host PRIVMSG me :";
// 10.0.0.2 and the stand-in's port.
const std::string kAddress = "167772162";
const std::string kAnswer = "PRIVMSG bob :\x01LUMIKO A\x01";
const std::string kRequest = "PRIVMSG bob :\x01LUMIKO R\x01";

// Wraps the body in the \x01 bytes that mark a PRIVMSG as a CTCP request, as if bob had sent it.
std::string Ctcp(const std::string& body)
{
    return kFrom + "\x01" + body + "\x01";
}

std::string Offer(const std::string& word)
{
    // The address travels as one decimal number with the first octet highest: 10 * 16777216 + 2 =
    // 167772162 is 10.0.0.2.
    return Ctcp("DCC CHAT " + word + " " + kAddress + " 5900");
}

std::string Error(const std::string& text)
{
    return "current|-|" + text + "|Error";
}

const std::string kAccepted = "current|-|bob has accepted your invite on Lumiko|DCC";

void Ignore(const std::string& mask, std::uint32_t events)
{
    // The list takes ownership of the entry, so mask and events are set before it is moved in.
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(mask);
    entry->SetEvents(events);
    Preferences.GetIgnore().Add(std::move(entry));
}

// One connection with the bridge installed; the clock is `now`.
struct BridgeRig {
    // The clock lambda captures this and reads now on each call, so changing now later moves the
    // bridge's time without rebuilding it.
    explicit BridgeRig(const std::filesystem::path& library = LumikoStandIn::Path())
        : bridge(library, [this] { return now; })
    {
        // The preference is global. It is saved here and put back by the destructor, and 0 makes a
        // request be accepted without asking.
        onRequest = Preferences.GetOnLumikoRequest();
        Preferences.SetOnLumikoRequest(0);
        Lumiko::Install(&bridge);
        // Drops whatever was recorded while the connection was set up, so the first Feed returns
        // only its own effects.
        rig.Forget();
    }
    ~BridgeRig()
    {
        // Cleared while the bridge member still exists, so the global pointer never outlives it.
        Lumiko::Install(nullptr);
        Preferences.SetOnLumikoRequest(onRequest);
        // The ignore list is global too; entries left in it would silence bob in the next case.
        Preferences.GetIgnore().Clear();
    }
    // What came of one line: the printed lines, then the queued ones.
    std::vector<std::string> Feed(const std::string& line)
    {
        rig.Feed(line);
        std::vector<std::string> effects = rig.Printed();
        for (const std::string& queued : rig.Queued())
            effects.push_back(queued);
        // Sink calls such as "sound 5" come last, after the printed and queued lines, and expected
        // vectors must follow that order.
        for (const std::string& call : rig.sink.calls)
            effects.push_back(call);
        rig.Forget();
        return effects;
    }
    // Runs the real command, so the nick enters the exchange as a user's invite would, then
    // forgets the request it queued. Code that wants to see that request has to call
    // ExecuteCommand itself.
    void Invite(const std::string& nick)
    {
        rig.connection->ExecuteCommand(nullptr, "DCC LUMIKO " + nick);
        rig.Forget();
    }

    PrefsGuard prefs;
    ScriptEventStub scripts;
    RecordingDccOffers engine;
    LumikoStandIn standIn;
    std::int64_t now = 5000;
    LumikoBridge bridge;
    ModelRig rig;
    std::uint8_t onRequest;
};

TEST(LumikoLibrary, UsableOnlyWithEveryEntryPointAndAHandle)
{
    LumikoStandIn standIn;
    ASSERT_TRUE(standIn.Loaded());
    {
        // The inner scope destroys the library before the log is read, which is what puts the
        // Delete line there. The leading number in a log line is the handle.
        const LumikoLibrary whole(LumikoStandIn::Path());
        EXPECT_TRUE(whole.IsAvailable());
        EXPECT_EQ(whole.GetPort(), 5900);
    }
    EXPECT_EQ(standIn.Log(), "1 Create\n1 Delete\n");

    // A zero from Create means no handle: the library loads, yet it counts as unavailable and its
    // port is -1.
    standIn.Set("Lumiko_Create", 0);
    {
        const LumikoLibrary noHandle(LumikoStandIn::Path());
        EXPECT_FALSE(noHandle.IsAvailable());
        EXPECT_FALSE(noHandle.Launch("me"));
        EXPECT_EQ(noHandle.GetPort(), -1);
    }
    EXPECT_EQ(standIn.Log(), "1 Create\n1 Delete\n0 Create\n") << "no Delete without a handle";

    // Three ways to have no usable library: one lacks an entry point, one path does not exist, and
    // one is a bare name. The closing dlopen uses RTLD_NOLOAD, which loads nothing and returns
    // null unless the library is still in memory.
    for (const char* path : {LUMIKO_STANDIN_PARTIAL, "/nonexistent/libLumikoAPI.so", "libLumikoAPI.so"}) {
        SCOPED_TRACE(path);
        const LumikoLibrary absent(path);
        EXPECT_FALSE(absent.IsAvailable());
        EXPECT_FALSE(absent.IsRunning() || absent.IsConnected() || absent.IsFull() || absent.Invite("1.2.3.4")
                     || absent.Connect("1.2.3.4"));
        EXPECT_EQ(absent.GetPort(), -1);
    }
    // The one lacking an entry point was closed again.
    EXPECT_EQ(dlopen(LUMIKO_STANDIN_PARTIAL, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(LumikoLibrary, LaunchStartsTheProgramOnlyWhenItIsNotRunning)
{
    LumikoStandIn standIn;
    {
        const LumikoLibrary library(LumikoStandIn::Path());
        EXPECT_TRUE(library.Launch("me"));
        // The second call finds the program running, so the log gains a SetNick but no second
        // Start.
        EXPECT_TRUE(library.Launch("me2"));
    }
    EXPECT_EQ(standIn.Log(), "1 Create\n1 Start\n1 SetNick me\n1 SetNick me2\n1 Delete\n");

    standIn.Set("Lumiko_Start", 0);
    const LumikoLibrary refusing(LumikoStandIn::Path());
    EXPECT_FALSE(refusing.Launch("me"));
    EXPECT_FALSE(standIn.Logged("2 SetNick me"));
}

TEST(LumikoBridge, WithoutTheLibraryEveryStepEndsInItsErrorLine)
{
    BridgeRig world("/nonexistent/libLumikoAPI.so");
    EXPECT_FALSE(Lumiko::Instance().IsAvailable());
    EXPECT_EQ(world.Feed(Ctcp("LUMIKO R")), std::vector<std::string>{kAnswer}) << "a request is still answered";

    // Not done through Invite, which would forget the queued request that is checked next.
    world.rig.connection->ExecuteCommand(nullptr, "DCC LUMIKO bob");
    EXPECT_EQ(world.rig.Queued(), std::vector<std::string>{kRequest}) << "the request needs no library";
    EXPECT_EQ(world.Feed(Ctcp("LUMIKO A")),
              (std::vector<std::string>{kAccepted, Error("Lumiko doesn't seem to be properly installed on this machine.")}));
    // bob is in an exchange by now, so his offers are not dropped silently; each one gets the
    // error of the step it reaches.
    EXPECT_EQ(world.Feed(Offer("LUMIKO_R")), std::vector<std::string>{Error("Cannot launch Lumiko!")});
    EXPECT_EQ(world.Feed(Offer("LUMIKO_A")), std::vector<std::string>{Error("Lumiko has been stopped!")});
}

TEST(LumikoBridge, AnswersAndOffersFromNicksOutsideAnExchangeAreDropped)
{
    const std::vector<std::string> lines = {Ctcp("LUMIKO A"), Ctcp("LUMIKO C"), Offer("LUMIKO_R"), Offer("LUMIKO_A"),
                                            Offer("lumiko_a")};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        BridgeRig world;
        // An exchange is open, but with carol. The lines from bob must therefore be dropped
        // because of his nick, not because no exchange exists.
        world.Invite("carol");
        EXPECT_EQ(world.Feed(line), std::vector<std::string>{});
        EXPECT_EQ(world.standIn.Log(), "1 Create\n") << "the program is never started";
    }
}

TEST(LumikoBridge, ARequestPassesTheIgnoreListThenThePreference)
{
    struct Case {
        const char* name;
        std::string line;
        std::function<void()> setup;
        std::vector<std::string> effects;
    };
    // Preference 0 answers at once, 1 asks and 2 drops. Only the video-chat ignore flag silences a
    // request; a matching mask with the CTCP and DCC chat flags does not.
    const std::vector<Case> cases = {
        {"accept at once", Ctcp("LUMIKO R"), [] {}, {kAnswer}},
        {"ask", Ctcp("LUMIKO R"), [] { Preferences.SetOnLumikoRequest(1); }, {"sound 5"}},
        {"drop", Ctcp("LUMIKO R"), [] { Preferences.SetOnLumikoRequest(2); }, {}},
        {"ignored", Ctcp("LUMIKO R"), [] { Ignore("bob!*@*", IgnoreVideoChat); }, {}},
        {"ignored for other events", Ctcp("LUMIKO R"), [] { Ignore("bob!*@*", IgnoreCTCP | IgnoreDCCChat); },
         {kAnswer}},
        {"the argument is case-sensitive", Ctcp("LUMIKO r"), [] {}, {}},
        {"no argument", Ctcp("LUMIKO"), [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRig world;
        // Runs after the rig is built, because the constructor resets the preference to 0.
        c.setup();
        EXPECT_EQ(world.Feed(c.line), c.effects);
        const bool asked = std::string(c.name) == "ask";
        // Only the asking case hands an offer to the engine; the others are settled without it.
        EXPECT_EQ(world.engine.calls.size(), asked ? 1U : 0U);
    }
}

TEST(LumikoBridge, AnInvitedNicksAnswerCountsForTenMinutes)
{
    // 2130706433 is 127 * 16777216 + 1, or 127.0.0.1. The literal is split after \x01 because D
    // and C are hex digits and would otherwise become part of the escape.
    const std::string offer = "PRIVMSG bob :\x01" "DCC CHAT LUMIKO_R 2130706433 5900\x01";
    // Seconds since the invite at 5000: an answer at 5599 still counts, one at 5600 is dropped.
    for (const std::int64_t later : {0, 599, 600}) {
        SCOPED_TRACE(later);
        BridgeRig world;
        // Invited in capitals but answering as bob, so nicks have to match without regard to case.
        world.Invite("BOB");
        world.now += later;
        const std::vector<std::string> effects = world.Feed(Ctcp("LUMIKO A"));
        if (later < LumikoPeers::kLifetime)
            EXPECT_EQ(effects, (std::vector<std::string>{kAccepted, offer}));
        else
            EXPECT_EQ(effects, std::vector<std::string>{});
    }
}

TEST(LumikoBridge, TheOfferWordIsCaseInsensitiveAndAnOtherWordIsMalformed)
{
    BridgeRig world;
    // Accepting the request puts bob in an exchange; without it the offer below would be dropped.
    world.Feed(Ctcp("LUMIKO R"));
    EXPECT_EQ(world.Feed(Offer("lumiko_r")),
              std::vector<std::string>{"PRIVMSG bob :\x01" "DCC CHAT LUMIKO_A 2130706433 5900\x01"});
    EXPECT_TRUE(world.standIn.Logged("1 Connect 10.0.0.2"));
    EXPECT_TRUE(world.standIn.Logged("1 Show"));

    const std::vector<std::string> malformed = world.Feed(Offer("LUMIKO_X"));
    // front() on an empty vector is undefined, so an empty result has to stop the test here.
    ASSERT_FALSE(malformed.empty());
    EXPECT_EQ(malformed.front(), Error("Malformed DCC request from bob: DCC CHAT LUMIKO_X " + kAddress + " 5900"));
}

TEST(LumikoBridge, AnOfferFromAPeerIgnoredForVideoChatIsDropped)
{
    BridgeRig world;
    world.Feed(Ctcp("LUMIKO R"));
    // Added only after the request was accepted, so the ignore entry, not a missing exchange, is
    // what drops the offer.
    Ignore("*!*@bob.host", IgnoreVideoChat);
    EXPECT_EQ(world.Feed(Offer("LUMIKO_R")), std::vector<std::string>{});
    EXPECT_FALSE(world.standIn.Logged("1 Start"));
}

TEST(LumikoBridge, AnAcceptWhileInASessionAnswersCAndOffersIt)
{
    BridgeRig world;
    // With a session running, the accepting side answers C instead of A and sends its own LUMIKO_R
    // offer at once, rather than waiting for the inviter's.
    world.standIn.Set("Lumiko_IsConnected", 1);
    world.bridge.AcceptRequest(*world.rig.connection, "bob");
    EXPECT_EQ(world.rig.Queued(),
              (std::vector<std::string>{"PRIVMSG bob :\x01LUMIKO C\x01",
                                        "PRIVMSG bob :\x01" "DCC CHAT LUMIKO_R 2130706433 5900\x01"}));
    EXPECT_TRUE(world.standIn.Logged("1 SetNick me"));
}

TEST(LumikoBridge, AnAnswerThatCannotBeAdmittedSaysWhy)
{
    struct Case {
        int full;
        std::string reason;
    };
    for (const Case& c : {Case{1, "you have invited too many people."}, Case{0, "an unexpected error occurred."}}) {
        BridgeRig world;
        world.Invite("bob");
        world.Feed(Ctcp("LUMIKO A"));
        // Set after the answer has gone through, so only the admission of the offered address
        // fails. IsFull then selects which reason is printed.
        world.standIn.Set("Lumiko_Invite", 0);
        world.standIn.Set("Lumiko_IsFull", c.full);
        EXPECT_EQ(world.Feed(Offer("LUMIKO_A")),
                  std::vector<std::string>{Error("Lumiko: cannot add bob among the allowed clients: " + c.reason)});
        EXPECT_TRUE(world.standIn.Logged("1 Invite 10.0.0.2"));
    }
}

}  // namespace
