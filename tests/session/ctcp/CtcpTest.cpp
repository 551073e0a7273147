// Received CTCP requests and replies, and the DCC offers they carry, with
// a recording DccOffers.
#include "tests/session/ModelTestSupport.h"

#include "BuildInfo.h"
#include "lists/IgnoreMgr.h"
#include "session/IRCSession.h"
#include "settings/VersionInfo.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr std::time_t kNow = 1000000000;  // Sunday, 9 September 2001, 01:46:40 UTC

std::string C(const std::string& body)
{
    return "\x01" + body + "\x01";
}

// Requests come in as PRIVMSG and are answered by NOTICE, the form that clients do not answer in
// turn.
const std::string kFromBob = ":bob!b@bob.host PRIVMSG me :";
const std::string kReply = "NOTICE bob :";

// What a setup may change before the line is fed. The references point at locals of one turn of
// the loop in RunCases, so a setup must not keep them.
struct World {
    ModelRig& rig;
    RecordingDccOffers& engine;
    ScriptEventStub& scripts;
    std::string downloads;  // ends in "/"
};

// One row of a table: a raw line and everything it may cause. The members with defaults can be
// left off at the end of a row, but a row that gives a setup must first fill queued and engine, if
// only with {}. An omitted list is still compared, so it means that nothing of that kind may
// happen.
struct CtcpCase {
    const char* name;
    std::string line;
    std::vector<std::string> printed;
    std::vector<std::string> queued = {};
    std::vector<std::string> engine = {};
    std::function<void(World&)> setup = {};
    // Sink sounds as "sound <slot>", files played as "play <file>".
    std::vector<std::string> sounds = {};
};

// Ignores the nick bob at any user and host, for the given kinds of event only. The tests lean on
// that split: ignoring chats leaves file offers alone.
void IgnoreBob(std::uint32_t events)
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask("bob!*@*");
    entry->SetEvents(events);
    Preferences.GetIgnore().Add(std::move(entry));
}

// Only the size matters to the offers. The stream is a temporary, closed at the end of the
// statement, so the file has its full size on disk before the offer is fed.
void WriteFile(const std::string& path, std::size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

std::string Received(const std::string& word)
{
    return "current|-|Received CTCP " + word + " from bob|CTCP";
}

// For an offer that can be read but names a bad address, port, size or name. The user sees this
// line and the sender is told nothing.
std::string Refused(const std::string& request)
{
    return "current|-|Refused DCC request from bob: " + request + "|Error";
}

// For a request whose form or kind is not understood. Unlike a refusal it goes together with
// kMalformedNotice, the answer to the sender.
std::string Malformed(const std::string& request)
{
    return "current|-|Malformed DCC request from bob: " + request + "|Error";
}

// Built from kReply when the program starts, so it has to stand below it: constants in one source
// file are initialized in the order they are written.
const std::string kMalformedNotice = kReply + C("ERRMSG Malformed DCC command");

// A function, so the version data is asked for when a test runs and not while the constants are
// being set up.
std::string VersionReply()
{
    const VersionInfo& version = TheVersionInfo();
    return kReply + C("VERSION " + version.GetProductName() + " " + version.GetVersionText() + " "
                      + version.GetLegalNotice() + " <" VELKO_CONTACT_EMAIL ">");
}

// The search goes on behind the inserted text, so a replacement that holds the searched text is
// not replaced again. The searched text must not be empty, or the loop would find a match for
// ever.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Runs each row in a world of its own: default preferences, then the row's setup, then the one
// line, then four comparisons. As the checks are EXPECTs, a failing row does not keep the later
// ones from running.
void RunCases(const std::vector<CtcpCase>& cases)
{
    for (const CtcpCase& c : cases) {
        // Preferences is shared by the whole program, so the guard stands before the first change
        // to it.
        PrefsGuard prefs;
        TempDir downloads;
        Preferences.SetDownloadsDir(downloads.Path());
        // As the rows show, 0 receives a file at once, 1 opens a dialog and 2 drops the offer
        // without a word.
        Preferences.SetOnSendRequest(0);
        // Chats start out as asked about, files as taken at once, so a plain chat offer gives a
        // dialog and a plain file offer a receive.
        Preferences.SetOnChatRequest(1);
        // For a file that is already there: 0 asks, 1 overwrites and 2 resumes.
        Preferences.SetIfExists(0);
        // 1 pages whether the user is away or not, 2 only while away, 0 not at all.
        Preferences.SetPageWhen(1);
        ScriptEventStub scripts;
        RecordingDccOffers engine;
        RecordingSoundPlayer player;
        // The clock stands still, so the times in the expected texts are exact.
        ModelRig rig([] { return kNow; });
        World world{rig, engine, scripts, downloads.Path() + "/"};
        // Has to come after the defaults above, which would otherwise undo the preferences a setup
        // changes.
        if (c.setup)
            c.setup(world);
        // Clears what the setup caused, such as the lines from joining #c, so that only the fed
        // line is judged.
        rig.Forget();
        rig.Feed(c.line);

        // The tables are written before a case has its folder, so they say "<dl>" for it. The row
        // is const, hence the copy.
        std::vector<std::string> expectedEngine = c.engine;
        for (std::string& call : expectedEngine)
            Replace(call, "<dl>", world.downloads);
        // Two sources in a fixed order, sink sounds before played files; the list does not tell
        // which of the two came first in time.
        std::vector<std::string> sounds;
        for (const std::string& call : rig.sink.calls)
            if (call.rfind("sound ", 0) == 0)
                sounds.push_back(call);
        for (const std::string& file : player.played)
            sounds.push_back("play " + file);

        EXPECT_EQ(rig.Printed(), c.printed) << c.name;
        EXPECT_EQ(rig.Queued(), c.queued) << c.name;
        EXPECT_EQ(engine.calls, expectedEngine) << c.name;
        EXPECT_EQ(sounds, c.sounds) << c.name;
    }
}

TEST(Ctcp, RequestsAreAnnouncedAndAnswered)
{
    // Makes a setup that has the scripts return 0 for one event, which vetoes it. The id is
    // captured by value because the inner lambda is called long after this one has returned.
    const auto veto = [](ScriptEventId id) { return [id](World& w) { w.scripts.results[id] = 0; }; };
    // VERSION stands apart: it is answered in spite of an ignore or a veto, and the ignore takes
    // away only the announcement, while a vetoed PING or TIME is neither announced nor answered.
    // PING without an argument echoes its own word, giving "PING PING". A 0x01 inside the body
    // belongs to the word, is announced with it and is left out of the error reply. With another
    // window current, the announcement appears there and in the server window.
    RunCases({
        {"VERSION", kFromBob + C("VERSION"), {Received("VERSION")}, {VersionReply()}},
        {"version in lower case", kFromBob + C("version"), {Received("version")}, {VersionReply()}},
        {"VERSION from an ignored mask is answered, not announced", kFromBob + C("VERSION"), {}, {VersionReply()},
         {}, [](World&) { IgnoreBob(IgnoreCTCP); }},
        {"a script cannot veto VERSION", kFromBob + C("VERSION"), {Received("VERSION")}, {VersionReply()}, {},
         veto(SE_CTCP)},
        {"PING echoes its argument", kFromBob + C("PING 12345"), {Received("PING")}, {kReply + C("PING 12345")}},
        {"PING without an argument", kFromBob + C("PING"), {Received("PING")}, {kReply + C("PING PING")}},
        {"a script vetoes PING", kFromBob + C("PING 1"), {}, {}, {}, veto(SE_CTCP)},
        {"a script vetoes TIME", kFromBob + C("TIME"), {}, {}, {}, veto(SE_CTCP)},
        {"an unknown word", kFromBob + C("XYZ"), {Received("XYZ")},
         {kReply + C("ERRMSG Unknown CTCP command (XYZ)")}},
        {"an empty request", kFromBob + C(""), {Received("")}, {kReply + C("ERRMSG Unknown CTCP command ()")}},
        {"control bytes are not echoed", kFromBob + C("X\x02Y\x01Z\x7F\x1D"), {Received("X\x02Y\x01Z\x7F\x1D")},
         {kReply + C("ERRMSG Unknown CTCP command (XYZ)")}},
        {"SOURCE", kFromBob + C("SOURCE"), {Received("SOURCE")},
         {kReply + C("SOURCE " + TheVersionInfo().GetProductName() + " can be found on " VELKO_HOME_PAGE)}},
        {"TIME in the local long form", kFromBob + C("TIME"), {Received("TIME")},
         {kReply + C("TIME Sunday, 09 September 2001, 01:46:40")}},
        {"FINGER", kFromBob + C("FINGER"), {Received("FINGER")}, {kReply + C("FINGER out fishing")}, {},
         [](World& w) { w.rig.connection->EditServer().Finger = "out fishing"; }},
        {"CLIENTINFO", kFromBob + C("CLIENTINFO"), {Received("CLIENTINFO")},
         {kReply + C("CLIENTINFO VERSION PING CLIENTINFO SOURCE TIME FINGER DCC")}},
        {"the server window too when another window is current", kFromBob + C("CLIENTINFO"),
         {Received("CLIENTINFO"), "server|-|Received CTCP CLIENTINFO from bob|CTCP"},
         {kReply + C("CLIENTINFO VERSION PING CLIENTINFO SOURCE TIME FINGER DCC")}, {},
         [](World& w) { w.rig.sink.currentIsServer = false; }},
        {"an action in a channel", ":bob!b@bob.host PRIVMSG #c :" + C("ACTION waves"), {"#c|-|bob waves|Action"}, {},
         {}, [](World& w) { w.rig.JoinWith("#c", "bob me"); }},
        {"an action to the own nick opens a query", kFromBob + C("ACTION waves"), {"query bob|-|bob waves|Action"},
         {}},
        {"an ignored action", kFromBob + C("ACTION waves"), {}, {}, {}, [](World&) { IgnoreBob(IgnoreActions); }},
        {"a script vetoes the action", kFromBob + C("ACTION waves"), {}, {}, {}, veto(SE_ACTION)},
        {"a page", kFromBob + C("PAGE"), {Received("PAGE"), "current|" + Label("PAGER") + "|bob is paging you|CTCP"},
         {}, {}, [](World&) { Preferences.SetPagerSound("/sounds/page.wav"); }, {"play /sounds/page.wav"}},
        {"a page only while away, not away", kFromBob + C("PAGE"), {Received("PAGE")}, {}, {},
         [](World&) { Preferences.SetPageWhen(2); }},
        {"a page only while away, away", kFromBob + C("PAGE"),
         {Received("PAGE"), "current|" + Label("PAGER") + "|bob is paging you|CTCP"}, {}, {},
         [](World& w) {
             Preferences.SetPageWhen(2);
             // The away flag is the only difference from the row before, where the same preference
             // let the request be announced but showed no page.
             w.rig.connection->Session().Flags.Set(SESSION_AWAY);
         }},
        {"the pager off", kFromBob + C("PAGE"), {Received("PAGE")}, {}, {}, [](World&) { Preferences.SetPageWhen(0); }},
        {"an ignored page is not announced either", kFromBob + C("PAGE"), {}, {}, {},
         [](World&) { IgnoreBob(IgnorePage); }},
    });
}

TEST(Ctcp, RepliesAreShown)
{
    const std::string n = ":bob!b@bob.host NOTICE me :";
    // The round trip is counted from kNow: 1000000000 - 999999935 is 65 seconds, so 1 minute, 5
    // secs. Only PING in capitals is read as a time; "ping 935" shows its argument like any other
    // word. A word without an argument is shown as its own argument, hence "TIME reply: TIME".
    RunCases({
        {"a PING reply shows the round trip", n + C("PING 999999935"),
         {"current|bob|CTCP PING reply: 1 minute, 5 secs|CTCP"}, {}},
        {"ping in lower case shows its argument", n + C("ping 935"), {"current|bob|CTCP ping reply: 935|CTCP"}, {}},
        {"any other reply", n + C("VERSION Other 2.0"), {"current|bob|CTCP VERSION reply: Other 2.0|CTCP"}, {}},
        {"a word alone", n + C("TIME"), {"current|bob|CTCP TIME reply: TIME|CTCP"}, {}},
        {"a script vetoes it", n + C("VERSION x"), {}, {}, {},
         [](World& w) { w.scripts.results[SE_CTCPREPLY] = 0; }},
        {"ignored", n + C("VERSION x"), {}, {}, {}, [](World&) { IgnoreBob(IgnoreCTCP); }},
    });
}

TEST(Ctcp, FileOffersAreCheckedThenHandedToTheEngine)
{
    // The words are name, address, port and, if known, size; without one the engine gets 0. They
    // are split at blanks, so in "my file.txt 3232235777 5000 10" the name is "my" and "file.txt"
    // stands where the address should be, which refuses the offer.
    const auto send = [](const std::string& words) { return kFromBob + C("DCC SEND " + words); };
    // Puts file.txt of the given size into the folder and picks the IfExists choice. Against the
    // 10 bytes offered, resuming has three outcomes: 4 bytes there are resumed, 10 are complete
    // and nothing happens, 20 cannot be a part of the offer and the user is asked.
    const auto existing = [](std::size_t size, std::uint8_t ifExists) {
        return [size, ifExists](World& w) {
            WriteFile(w.downloads + "file.txt", size);
            Preferences.SetIfExists(ifExists);
        };
    };
    // What the engine records when the user is to be asked. Each row that expects a dialog expects
    // sound 5 with it.
    const std::string dialog = "send dialog bob!b@bob.host file.txt 10 192.168.1.1:5000";
    // A name past the 255 bytes the folder takes, and the file of its
    // shortened name there: a shortened name is a new one whatever IfExists
    // says, never resumed or overwritten.
    const std::string longName = std::string(296, 'n') + ".txt";
    // 251 letters and the 4 bytes of ".txt" make 255; the cut is taken from the stem so that the
    // extension stays.
    const std::string shortened = std::string(251, 'n') + ".txt";
    // The number needs room too: 247 letters and the 8 bytes of " (2).txt" are 255 again.
    const std::string numbered = std::string(247, 'n') + " (2).txt";
    const auto shortenedThere = [shortened](std::uint8_t ifExists, std::uint8_t onSend = 0) {
        return [=](World& w) {
            // With 4 bytes there and 10 offered, an ordinary name would be resumed under IfExists
            // 2; here even that choice has to give the numbered name.
            WriteFile(w.downloads + shortened, 4);
            Preferences.SetIfExists(ifExists);
            Preferences.SetOnSendRequest(onSend);
        };
    };
    const std::string longOffer = send(longName + " 3232235777 5000 10");
    RunCases({
        {"a long name is shortened", longOffer, {}, {}, {"receive bob new 192.168.1.1:5000 10 <dl>" + shortened}},
        {"a shortened name that is there, with ask", longOffer, {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>" + numbered}, shortenedThere(0)},
        {"a shortened name that is there, with overwrite", longOffer, {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>" + numbered}, shortenedThere(1)},
        {"a shortened name that is there, with resume", longOffer, {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>" + numbered}, shortenedThere(2)},
        {"a shortened name that is there, asked about", longOffer, {}, {},
         {"send dialog bob!b@bob.host " + numbered + " 10 192.168.1.1:5000"}, shortenedThere(0, 1), {"sound 5"}},
        {"a receive into the download folder", send("file.txt 3232235777 5000 1024"), {}, {},
         {"receive bob new 192.168.1.1:5000 1024 <dl>file.txt"}},
        {"without a size", send("file.txt 3232235777 5000"), {}, {},
         {"receive bob new 192.168.1.1:5000 0 <dl>file.txt"}},
        {"a size past 4 GiB", send("file.txt 3232235777 5000 5000000000"), {}, {},
         {"receive bob new 192.168.1.1:5000 5000000000 <dl>file.txt"}},
        {"a negative 32-bit size is an old client's size past 2 GiB", send("file.txt 3232235777 5000 -5"), {}, {},
         {"receive bob new 192.168.1.1:5000 4294967291 <dl>file.txt"}},
        {"a size below -2^31 is refused", send("file.txt 3232235777 5000 -2147483649"),
         {Refused("DCC SEND file.txt 3232235777 5000 -2147483649")}},
        {"loopback is allowed", send("file.txt 2130706433 5000 7"), {}, {},
         {"receive bob new 127.0.0.1:5000 7 <dl>file.txt"}},
        {"a complete file is left alone", send("file.txt 3232235777 5000 10"), {}, {}, {}, existing(10, 2)},
        {"a shorter file resumes", send("file.txt 3232235777 5000 10"), {}, {},
         {"receive bob resume 192.168.1.1:5000 10 <dl>file.txt"}, existing(4, 2)},
        {"a longer file asks instead of resuming", send("file.txt 3232235777 5000 10"), {}, {}, {dialog},
         existing(20, 2), {"sound 5"}},
        {"an existing file with ask", send("file.txt 3232235777 5000 10"), {}, {}, {dialog}, existing(4, 0),
         {"sound 5"}},
        {"an existing file with overwrite", send("file.txt 3232235777 5000 10"), {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>file.txt"}, existing(4, 1)},
        {"ask", send("file.txt 3232235777 5000 10"), {}, {}, {dialog}, [](World&) { Preferences.SetOnSendRequest(1); },
         {"sound 5"}},
        {"ignore", send("file.txt 3232235777 5000 10"), {}, {}, {}, [](World&) { Preferences.SetOnSendRequest(2); }},
        {"a file filter that ignores", send("setup.exe 3232235777 5000 10"), {}, {}, {},
         [](World&) {
             // The extension is given without its dot. The default preference would receive this
             // file at once, so an empty result shows that the filter has the say over it.
             auto filter = std::make_unique<TFileFilter>();
             filter->Extensions = "exe";
             filter->Action = FileFilterIgnore;
             // The list takes over the filter, so the pointer is empty from here on.
             Preferences.GetFileFilters().Add(std::move(filter));
         }},
        {"files from an ignored mask", send("file.txt 3232235777 5000 10"), {}, {}, {},
         [](World&) { IgnoreBob(IgnoreDCCFiles); }},
        {"a script vetoes the offer", send("file.txt 3232235777 5000 10"), {}, {}, {},
         [](World& w) { w.scripts.results[SE_DCC] = 0; }},
        {"no engine installed", send("file.txt 3232235777 5000 10"), {}, {}, {},
         [](World&) { InstallDccOffers(nullptr); }},
        {"a folder climb", send("../x 3232235777 5000 10"), {}, {}, {"receive bob new 192.168.1.1:5000 10 <dl>x"}},
        {"an absolute path", send("/etc/passwd 3232235777 5000 10"), {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>passwd"}},
        {"a climb with backslashes", send("..\\x 3232235777 5000 10"), {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>x"}},
        {"a hidden name", send(".hidden 3232235777 5000 10"), {}, {},
         {"receive bob new 192.168.1.1:5000 10 <dl>hidden"}},
        {"an empty name", send(" 3232235777 5000 10"), {Refused("DCC SEND  3232235777 5000 10")}, {}},
        {"a name of dots", send(".. 3232235777 5000 10"), {Refused("DCC SEND .. 3232235777 5000 10")}, {}},
        {"a name with blanks is misread and refused", send("my file.txt 3232235777 5000 10"),
         {Refused("DCC SEND my file.txt 3232235777 5000 10")}, {}},
        {"address 0", send("file.txt 0 5000 10"), {Refused("DCC SEND file.txt 0 5000 10")}, {}},
        {"an address that is no number", send("file.txt abc 5000 10"), {Refused("DCC SEND file.txt abc 5000 10")}, {}},
        {"the broadcast address", send("file.txt 4294967295 5000 10"),
         {Refused("DCC SEND file.txt 4294967295 5000 10")}, {}},
        {"a multicast address", send("file.txt 3758096385 5000 10"), {Refused("DCC SEND file.txt 3758096385 5000 10")},
         {}},
        {"an address past 32 bits", send("file.txt 4294967296 5000 10"),
         {Refused("DCC SEND file.txt 4294967296 5000 10")}, {}},
        {"port 0", send("file.txt 3232235777 0 10"), {Refused("DCC SEND file.txt 3232235777 0 10")}, {}},
        {"an offer that would be refused, from an ignored mask", send("file.txt 0 80 10"), {}, {}, {},
         [](World&) { IgnoreBob(IgnoreDCCFiles); }},
        {"ignoring chats does not hide refused files", send("file.txt 0 80 10"), {Refused("DCC SEND file.txt 0 80 10")},
         {}, {}, [](World&) { IgnoreBob(IgnoreDCCChat); }},
        {"port 80", send("file.txt 3232235777 80 10"), {Refused("DCC SEND file.txt 3232235777 80 10")}, {}},
        {"a size no file offset holds", send("file.txt 3232235777 5000 9223372036854775808"),
         {Refused("DCC SEND file.txt 3232235777 5000 9223372036854775808")}, {}},
        {"a size past 64 bits", send("file.txt 3232235777 5000 18446744073709551616"),
         {Refused("DCC SEND file.txt 3232235777 5000 18446744073709551616")}, {}},
        {"the largest size", send("file.txt 3232235777 5000 9223372036854775807"), {}, {},
         {"receive bob new 192.168.1.1:5000 9223372036854775807 <dl>file.txt"}},
        {"three words", send("a b"), {Malformed("DCC SEND a b")}, {kMalformedNotice}},
        {"an unknown kind", kFromBob + C("DCC FOO a b c"), {Malformed("DCC FOO a b c")}, {kMalformedNotice}},
    });
}

TEST(Ctcp, ChatOffersResumesAndAccepts)
{
    const auto dcc = [](const std::string& words) { return kFromBob + C("DCC " + words); };
    // Tells the recording engine which transfer it has, bob's on port 5000. Only a RESUME that
    // matches both nick and port is answered with an ACCEPT; the others reach the engine and go no
    // further.
    const auto transfer = [](World& w) {
        w.engine.resumeNick = "bob";
        w.engine.resumePort = 5000;
    };
    RunCases({
        {"a chat offer to ask about", dcc("CHAT chat 3232235777 5001"), {}, {},
         {"chat dialog bob!b@bob.host 192.168.1.1:5001"}, {}, {"sound 5"}},
        {"the chat word in any case", dcc("chat CHAT 3232235777 5001"), {}, {},
         {"chat dialog bob!b@bob.host 192.168.1.1:5001"}, {}, {"sound 5"}},
        {"chats ignored by the preference", dcc("CHAT chat 3232235777 5001"), {}, {}, {},
         [](World&) { Preferences.SetOnChatRequest(2); }},
        {"chats from an ignored mask", dcc("CHAT chat 3232235777 5001"), {}, {}, {},
         [](World&) { IgnoreBob(IgnoreDCCChat); }},
        {"a chat offer naming address 0", dcc("CHAT chat 0 5001"), {Refused("DCC CHAT chat 0 5001")}, {}},
        {"a chat offer on a low port", dcc("CHAT chat 3232235777 1023"), {Refused("DCC CHAT chat 3232235777 1023")},
         {}},
        {"a chat offer that would be refused, from an ignored mask", dcc("CHAT chat 0 1023"), {}, {}, {},
         [](World&) { IgnoreBob(IgnoreDCCChat); }},
        {"a video chat the bridge does not handle", dcc("CHAT LUMIKO1 3232235777 5001"),
         {Malformed("DCC CHAT LUMIKO1 3232235777 5001")}, {kMalformedNotice}},
        {"a video chat naming a group address", dcc("CHAT LUMIKO1 3758096385 5001"),
         {Refused("DCC CHAT LUMIKO1 3758096385 5001")}, {}},
        {"a resume for our transfer", dcc("RESUME file.ext 5000 1024"), {},
         {"PRIVMSG bob :" + C("DCC ACCEPT file.ext 5000 1024")}, {"resume bob 5000 1024"}, transfer},
        {"a resume for a port without a transfer", dcc("RESUME file.ext 5001 1024"), {}, {}, {"resume bob 5001 1024"},
         transfer},
        {"a resume from another nick reaches the engine with that nick",
         ":carol!c@c.host PRIVMSG me :" + C("DCC RESUME file.ext 5000 1024"), {}, {}, {"resume carol 5000 1024"},
         transfer},
        {"an accept", dcc("ACCEPT file.ext 5000 1024"), {}, {}, {"accept bob 5000"}},
        {"an accept with a port that is no number", dcc("ACCEPT file.ext x 0"), {}, {}, {"accept bob 0"}},
    });
}

TEST(Ctcp, AnOfferReachesTheScriptsAsCtcpThenDcc)
{
    PrefsGuard prefs;
    // Files are dropped by preference here, and yet both events must fire: the scripts get to see
    // an offer even if nothing comes of it.
    Preferences.SetOnSendRequest(2);
    ModelRig rig;
    ScriptEventStub scripts;
    rig.Feed(kFromBob + C("DCC SEND f 3232235777 5000 1"));
    std::vector<std::pair<ScriptEventId, std::vector<std::string>>> fired;
    // Each line received may also fire SE_RAW, which is not what is tested, so it is left out. The
    // order of the rest is kept, as the comparison depends on it.
    for (const ScriptEventStub::Fired& f : scripts.fired)
        if (f.id != SE_RAW)
            fired.emplace_back(f.id, f.texts);
    // SE_CTCP carries the whole body, SE_DCC the same without its leading "DCC" word. CTCP comes
    // first, so a script can stop the offer before it is treated as one.
    EXPECT_EQ(fired, (std::vector<std::pair<ScriptEventId, std::vector<std::string>>>{
                         {SE_CTCP, {"DCC SEND f 3232235777 5000 1"}}, {SE_DCC, {"SEND f 3232235777 5000 1"}}}));
}

}  // namespace
