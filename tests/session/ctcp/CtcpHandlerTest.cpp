// CtcpHandler on a fake connection: requests answered into the send queue
// (by the connection's clock), the bound on unsent replies, replies shown
// by the same clock, and a chat offer taken at once by the peer's query.
#include "tests/session/FakeConnection.h"
#include "tests/session/ModelTestSupport.h"

#include "BuildInfo.h"
#include "session/ctcp/CtcpHandler.h"
#include "settings/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

// Frames a body in the 0x01 bytes that mark a CTCP; Request and Reply take the frame off again
// before they call the handler.
std::string C(const std::string& body)
{
    return "\x01" + body + "\x01";
}

// The request or reply in a line, as the inbound room hands it on.
void Request(CtcpHandler& handler, const std::string& line)
{
    const IrcMessage message = FakeConnection::Message(line);
    // Parameter 0 is the target, parameter 1 the framed text. The view passed on points into the
    // message, which therefore has to live until the handler returns.
    const std::string& text = message.GetParam(1);
    handler.HandleCtcp(message, std::string_view(text).substr(1, text.size() - 2));
}

// Takes the frame off as Request does, but enters by HandleCtcpReply, so the lines given here are
// NOTICEs.
void Reply(CtcpHandler& handler, const std::string& line)
{
    const IrcMessage message = FakeConnection::Message(line);
    const std::string& text = message.GetParam(1);
    handler.HandleCtcpReply(message, std::string_view(text).substr(1, text.size() - 2));
}

// Expects the word just as it was sent, in its own letter case and with its control bytes.
std::string Announced(const std::string& word)
{
    return "current|-|Received CTCP " + word + " from bob|CTCP";
}

TEST(CtcpHandler, RequestsAreAnsweredIntoTheQueueByTheConnectionsClock)
{
    // The expected text is put together from the same version data the program holds, so a new
    // version number does not break the test.
    const VersionInfo& version = TheVersionInfo();
    const std::string kVersion = "VERSION " + version.GetProductName() + " " + version.GetVersionText() + " "
                                 + version.GetLegalNotice() + " <" VELKO_CONTACT_EMAIL ">";
    // The reply goes to bob even when the request was made in #c. The clock values pin the date
    // arithmetic: 0 is the epoch, and 951782400 is 11016 whole days later, the leap day of 2000. A
    // lower-case "time" is announced as typed but answered as TIME. The last case announces the
    // raw word, while the error reply carries only its printable letters and none of the words
    // after it.
    const struct {
        std::string target;
        std::string body;
        std::time_t now;
        std::string reply;  // the body of the NOTICE to bob
        std::string word;   // as announced
    } cases[] = {
        {"me", "VERSION", FakeConnection::kNow, kVersion, "VERSION"},
        {"#c", "PING 12345 6", FakeConnection::kNow, "PING 12345 6", "PING"},
        {"me", "TIME", FakeConnection::kNow, "TIME Sunday, 09 September 2001, 01:46:40", "TIME"},
        {"me", "time", 0, "TIME Thursday, 01 January 1970, 00:00:00", "time"},
        {"#c", "TIME", 951782400, "TIME Tuesday, 29 February 2000, 00:00:00", "TIME"},
        {"me", "FINGER", FakeConnection::kNow, "FINGER out fishing", "FINGER"},
        {"me", "CLIENTINFO", FakeConnection::kNow, "CLIENTINFO VERSION PING CLIENTINFO SOURCE TIME FINGER DCC",
         "CLIENTINFO"},
        {"me", "X\x02Y\x7FZ\x1D more words", FakeConnection::kNow, "ERRMSG Unknown CTCP command (XYZ)",
         "X\x02Y\x7FZ\x1D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeConnection fake;
        fake.server.Finger = "out fishing";
        // Set before the request comes in, because TIME is answered from this clock.
        fake.now = c.now;
        CtcpHandler handler(fake);
        Request(handler, ":bob!b@bob.host PRIVMSG " + c.target + " :" + C(c.body));
        EXPECT_EQ(fake.Queued(), std::vector<std::string>{"NOTICE bob :" + C(c.reply)});
        EXPECT_EQ(fake.Printed(), std::vector<std::string>{Announced(c.word)});
        // Nothing may pass the queue: the link has not been welcomed, so the reply has to wait.
        EXPECT_TRUE(fake.written.empty());
    }
}

TEST(CtcpHandler, AtMostFiveRepliesWaitUnsentWhileEveryRequestIsAnnounced)
{
    FakeConnection fake;
    CtcpHandler handler(fake);
    // A line of the user's waits first, to show that it takes none of the five places for replies.
    fake.Queue().QueueLine("PRIVMSG #c :mine");
    // PING 0 to 4 fill the five places; 5 and 6 are announced but get no reply, then or later.
    for (int i = 0; i < 7; ++i)
        Request(handler, ":bob!b@bob.host PRIVMSG me :" + C("PING " + std::to_string(i)));
    EXPECT_EQ(fake.sink.Count("Received CTCP PING from bob"), 7);
    // The user's own lines still go in.
    EXPECT_TRUE(fake.Queue().QueueLine("PRIVMSG #c :more"));

    // The welcome lets a burst go, the user's lines first, Velko's own but
    // for the burst's last line: two replies left, room for two more.
    fake.Queue().LinkWelcomed();
    // PING 2, 3 and 4 still wait, so 7 and 8 fill the places up to five and 9 and 10 go
    // unanswered.
    for (int i = 7; i < 11; ++i)
        Request(handler, ":bob!b@bob.host PRIVMSG me :" + C("PING " + std::to_string(i)));
    // "more" was queued after the five replies and still leaves before them.
    EXPECT_EQ(fake.written, (std::vector<std::string>{"PRIVMSG #c :mine", "PRIVMSG #c :more", "NOTICE bob :" + C("PING 0"),
                                                      "NOTICE bob :" + C("PING 1")}));
    EXPECT_EQ(fake.Queued(), (std::vector<std::string>{"NOTICE bob :" + C("PING 2"), "NOTICE bob :" + C("PING 3"),
                                                       "NOTICE bob :" + C("PING 4"), "NOTICE bob :" + C("PING 7"),
                                                       "NOTICE bob :" + C("PING 8")}));
}

TEST(CtcpHandler, APingReplyShowsTheRoundTripByTheConnectionsClock)
{
    // The argument is read as the sending time in seconds and taken from the clock at 1000000000:
    // 999996339 lies 3661 seconds back, which is 3600 + 60 + 1. For another word, such as VERSION,
    // the argument is shown unchanged.
    const struct {
        std::string body;
        std::string shown;
    } cases[] = {
        {"PING 999999990", "CTCP PING reply: 10 secs"},
        {"PING 999996339", "CTCP PING reply: 1 hour, 1 minute, 1 sec"},
        {"PING 1000000000", "CTCP PING reply: 0 secs"},
        // A time ahead of the clock is no negative duration.
        {"PING 1000000005", "CTCP PING reply: 0 secs"},
        {"VERSION Other 2.0", "CTCP VERSION reply: Other 2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeConnection fake;
        CtcpHandler handler(fake);
        Reply(handler, ":bob!b@bob.host NOTICE me :" + C(c.body));
        EXPECT_EQ(fake.Printed(), std::vector<std::string>{"current|bob|" + c.shown + "|CTCP"});
        // A reply must draw no answer, or two clients could go on answering each other.
        EXPECT_TRUE(fake.Queued().empty());
    }
}

TEST(CtcpHandler, AChatOfferTakenAtOnceConnectsThePeersQuery)
{
    // The address is one decimal number in network order: 3232235777 is 192 * 2^24 + 168 * 2^16 +
    // 1 * 2^8 + 1, so 192.168.1.1.
    const std::string kOffer = ":bob!b@bob.host PRIVMSG me :" + C("DCC CHAT chat 3232235777 5001");
    const struct {
        const char* name;
        std::function<void(FakeConnection&)> setup;
        std::string line;
        std::vector<std::string> trace;
    } cases[] = {
        {"a new query", {}, kOffer, {"new query bob", "query bob ConnectDccChat 192.168.1.1 5001"}},
        {"the query there is, nick in another letter case", [](FakeConnection& f) { f.OpenQuery("Bob"); }, kOffer,
         {"query Bob ConnectDccChat 192.168.1.1 5001"}},
        {"no query can be made", [](FakeConnection& f) { f.Windows().SetHost(nullptr); }, kOffer, {}},
        {"an offer on a low port makes no query", {},
         ":bob!b@bob.host PRIVMSG me :" + C("DCC CHAT chat 3232235777 1023"),
         {"current: Refused DCC request from bob: DCC CHAT chat 3232235777 1023"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsGuard prefs;
        // 0 takes a chat without asking, which is why the traces hold a connect and no dialog.
        Preferences.SetOnChatRequest(0);
        FakeConnection fake;
        // A case without a setup holds an empty std::function, and calling that would throw.
        if (c.setup)
            c.setup(fake);
        // Drops what the setup itself did, so the query opened as "Bob" does not show up in the
        // trace as a new one.
        fake.Forget();
        CtcpHandler handler(fake);
        Request(handler, c.line);
        EXPECT_EQ(fake.Trace(), c.trace);
    }
}

}  // namespace
