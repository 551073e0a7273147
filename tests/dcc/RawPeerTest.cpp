// One engine against a peer that speaks the wire by hand: acknowledgements
// in pieces, early closes, surplus bytes, RESUME and ACCEPT from the wrong
// sender.
#include "tests/dcc/DccTestSupport.h"

#include "session/IRCSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

const std::string kLoopbackNumber = "2130706433";

// The engine under test is ann's; rob and eve are raw clients whose requests each test writes by
// hand. The engine makes progress only while the test thread turns the event loop, and the raw
// socket calls block, so a test runs its data peer on a PeerThread while it waits in WaitUntil or
// RunEventLoopFor.
struct RawPeer : testing::Test, RawPeersWorld {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SignOnAll()); }
    // Runs ann's event loop, then reads what reached the raw client.
    std::optional<std::string> Reached(RawIrcClient& client, const std::string& needle, int loopMs = 400)
    {
        // The loop runs first because ann reads a request and answers it only while the loop
        // turns; the wait that follows just collects what is already on its way. An empty result
        // means the text did not come in time, which several tests expect.
        RunEventLoopFor(loopMs);
        return client.WaitFor(needle, 200);
    }
    // Waits for the ann's offer on rob's connection: its port and size.
    static bool ReadOffer(RawIrcClient& client, std::uint16_t& port, std::uint64_t& size)
    {
        const std::optional<std::string> line = client.WaitFor("DCC SEND", 5000);
        if (!line)
            return false;
        // An offer has six words: DCC, SEND, name, address, port and size. The count check keeps
        // indexes 4 and 5 in range.
        const std::vector<std::string> words = rawpeer::CtcpWords(*line);
        if (words.size() != 6)
            return false;
        port = static_cast<std::uint16_t>(std::stoul(words[4]));
        size = std::stoull(words[5]);
        return true;
    }
    // ann offers a 30000-byte r.bin to rob: the send and its port.
    void OfferToRob(TDCCTransfer*& t, std::uint16_t& port)
    {
        // The resume tests depend on this length: 29999 is the last position inside the file,
        // 30000 is already outside.
        ASSERT_TRUE(WriteFileAt(Outgoing("r.bin"), RandomBytes(30000)));
        t = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("r.bin"));
        ASSERT_NE(t, nullptr);
        // ReadOffer blocks this thread without turning the loop, so the offer has to leave ann
        // before it is called.
        RunEventLoopFor(200);
        std::uint64_t size = 0;
        ASSERT_TRUE(ReadOffer(rob, port, size));
    }
};

TEST_F(RawPeer, AcknowledgementsInPiecesCountOnlyWhenWhole)
{
    // An acknowledgement is four bytes long. Each pair says how the final one is cut into two
    // writes.
    const std::vector<std::vector<int>> splits = {{2, 2}, {1, 3}, {3, 1}};
    for (const std::vector<int>& split : splits) {
        SCOPED_TRACE(std::to_string(split[0]) + "+" + std::to_string(split[1]));
        const std::string data = RandomBytes(40000);
        ASSERT_TRUE(WriteFileAt(Outgoing("acks.bin"), data));
        TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("acks.bin"));
        ASSERT_NE(t, nullptr);
        // Hands the turn between the two threads: 1 means the first piece has been written, 2
        // means the checks on the half-received acknowledgement are over and the rest may follow.
        std::atomic<int> stage{0};
        PeerThread peer;
        std::string received;
        peer.Start([&] {
            std::uint16_t port = 0;
            std::uint64_t size = 0;
            if (!ReadOffer(rob, port, size))
                return;
            const int fd = rawpeer::Connect(port);
            received = rawpeer::Read(fd, size);
            // One whole acknowledgement first, so that the count has a known value, 16384, at
            // which it must stay while the next one is incomplete.
            rawpeer::Send(fd, rawpeer::Ack(16384));
            const std::string last = rawpeer::Ack(size);
            rawpeer::Send(fd, last.substr(0, static_cast<std::size_t>(split[0])));
            stage = 1;
            while (stage != 2)
                std::this_thread::sleep_for(5ms);
            rawpeer::Send(fd, last.substr(static_cast<std::size_t>(split[0])));
            rawpeer::Read(fd, 1);  // until the engine closes
            close(fd);
        });
        ASSERT_TRUE(WaitUntil([&] { return stage == 1; }, 10000));
        // Gives the engine time to read the first piece. Without it the two checks below could
        // pass merely because nothing had arrived yet.
        RunEventLoopFor(150);
        EXPECT_EQ(t->GetState(), DCC_SENDING);
        EXPECT_EQ(t->GetDone(), 16384u);
        stage = 2;
        EXPECT_TRUE(WaitUntil([&] { return t->GetState() == DCC_DONE; }));
        EXPECT_EQ(t->GetDone(), 40000u);
        // The peer thread writes received, so it has to finish before the contents are compared.
        EXPECT_TRUE(peer.Wait());
        EXPECT_TRUE(received == data);
    }
}

TEST_F(RawPeer, AReceiveEndsByWhatArrivedNotByTheClose)
{
    struct Case {
        const char* name;
        std::uint64_t size;  // offered
        std::size_t sent;    // before the peer closes
        DCCTransferState state;
        std::string line;  // after "DCC receive of \"<path>\" from rob"
    };
    // The speed is 50000 / 1024 = 48.83 with the elapsed time counted as one second. Sending 60000
    // bytes gives the same figure, because the surplus 10000 are not counted.
    const Case cases[] = {
        {"the whole file", 50000, 50000, DCC_DONE, " complete (48.83 KB/s)"},
        {"bytes past the size", 50000, 60000, DCC_DONE, " complete (48.83 KB/s)"},
        {"a close before the size", 50000, 20000, DCC_ERROR,
         " failed: the connection was closed before the end of the file"},
        {"an empty file", 0, 0, DCC_DONE, " complete (0 cps)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "in" + std::to_string(++n) + ".bin";
        const std::string data = RandomBytes(c.sent, static_cast<unsigned>(n));
        std::uint16_t port = 0;
        const int listener = rawpeer::Listen(port);
        ASSERT_GE(listener, 0);
        std::string acks;
        PeerThread peer;
        // An offer of size 0 needs no data connection: the receive has to reach its final state
        // without a peer.
        if (c.size != 0) {
            peer.Start([&] {
                const int fd = rawpeer::Accept(listener);
                rawpeer::Send(fd, data);
                // The acknowledgements up to the last block the engine takes.
                const std::size_t blocks = (std::min<std::size_t>(c.sent, c.size) + 16383) / 16384;
                // Blocks are rounded up: 50000 bytes make 66383 / 16384 = 4 blocks and so 16 bytes
                // to read, 20000 bytes make 2 blocks and 8 bytes. They are read before the close
                // because closing a socket with unread input resets the connection on Linux, and
                // the short case is about an ordinary close.
                acks = rawpeer::Read(fd, blocks * 4);
                close(fd);
            });
        }
        // The printed lines, script events and sounds are compared exactly below, so what the
        // previous case left must go first.
        ann->irc.Forget();
        scripts.fired.clear();
        sounds.played.clear();
        Ctcp(rob, "DCC SEND " + name + " " + kLoopbackNumber + " " + std::to_string(port) + " " + std::to_string(c.size));
        // Waiting for the file name comes first, since Last() is still the previous case's
        // finished transfer until the new offer is handled, and a wait for a final state alone
        // would return at once.
        ASSERT_TRUE(WaitUntil([&] { return ann->Last() && ann->Last()->GetFile() == Incoming(name); }));
        TDCCTransfer& t = *ann->Last();
        ASSERT_TRUE(WaitUntil([&] { return IsFinalState(t.GetState()); }, 10000));
        if (c.size != 0) {
            EXPECT_TRUE(peer.Wait());
        }
        close(listener);
        EXPECT_EQ(t.GetState(), c.state);
        const bool failed = c.state == DCC_ERROR;
        EXPECT_EQ(ann->Printed(), std::vector<std::string>{std::string(failed ? "Error" : "DCC") + ": DCC receive of \""
                                                           + Incoming(name) + "\" from rob" + c.line});
        // The bytes that count are the smaller of the two: 50000 for the surplus case, 20000 for
        // the early close, 0 for the empty file.
        const std::size_t kept = std::min<std::size_t>(c.sent, c.size);
        EXPECT_EQ(t.GetDone(), kept);
        if (c.size != 0) {
            EXPECT_TRUE(ReadFileAt(Incoming(name)) == data.substr(0, kept));
            // Guards the subtraction in the next check, which would wrap around for fewer than
            // four bytes. The last acknowledgement must name the total kept, not the size of the
            // last block.
            ASSERT_GE(acks.size(), 4u);
            EXPECT_EQ(acks.substr(acks.size() - 4), rawpeer::Ack(kept));
        } else {
            // An empty offer counts as complete, yet leaves no file behind.
            EXPECT_FALSE(Exists(Incoming(name)));
        }
        EXPECT_EQ(scripts.TextsOf(failed ? SE_GETFAIL : SE_FILERCVD).size(), 1u);
        EXPECT_EQ(sounds.played, std::vector<std::string>{failed ? "sound6" : "sound8"});
        // An ended transfer keeps the speed it ended with.
        const std::string speed = t.SpeedText();
        // Moves ann's clock on by 150 seconds; a speed still worked out from the current time
        // would drop.
        ann->clock += 150;
        EXPECT_EQ(t.SpeedText(), speed);
    }
}

TEST_F(RawPeer, ASendEndsByWhatWasHandedOverWhenThePeerCloses)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t read;      // by the peer before it closes, without acknowledging
        std::size_t shrinkTo;  // the file's size once offered; 0 keeps it
        DCCTransferState state;
        std::string reason;
    };
    // The outcome depends on what was handed to the socket, not on acknowledgements, of which this
    // peer sends none. With 200000 bytes handed over the close means success; with 8 MiB and a
    // close after 100000 bytes most of the file is still to go, so the send fails.
    const Case cases[] = {
        {"a peer that never acknowledges", 200000, 200000, 0, DCC_DONE, ""},
        {"a close in the middle", 8u << 20, 100000, 0, DCC_ERROR, ""},
        {"a file that shrinks under the send", 200000, 200000, 50000, DCC_ERROR,
         "cannot read the file \"" + Outgoing("end.bin") + "\"!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAt(Outgoing("end.bin"), RandomBytes(c.size)));
        ann->irc.Forget();
        TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("end.bin"));
        ASSERT_NE(t, nullptr);
        if (c.shrinkTo) {
            // The offer already states 200000 bytes, and the peer that will connect has not
            // started yet. The engine therefore meets the end of the file at 50000 while it still
            // owes the other 150000.
            ASSERT_EQ(truncate(Outgoing("end.bin").c_str(), static_cast<off_t>(c.shrinkTo)), 0);
        }
        PeerThread peer;
        peer.Start([&] {
            std::uint16_t port = 0;
            std::uint64_t size = 0;
            if (!ReadOffer(rob, port, size))
                return;
            const int fd = rawpeer::Connect(port);
            rawpeer::Read(fd, c.read, 1000);
            close(fd);
        });
        ASSERT_TRUE(WaitUntil([&] { return IsFinalState(t->GetState()); }, 20000));
        EXPECT_TRUE(peer.Wait());
        EXPECT_EQ(t->GetState(), c.state);
        const std::vector<std::string> printed = ann->Printed();
        ASSERT_FALSE(printed.empty());
        const std::string start = "DCC send of \"" + Outgoing("end.bin") + "\" to rob ";
        if (c.state == DCC_DONE) {
            // Compares \"DCC: \" (5 characters), the common start and \"complete\" (8). The speed
            // that follows is left out because it is not fixed here.
            EXPECT_EQ(printed.back().substr(0, 5 + start.size() + 8), "DCC: " + start + "complete");
        } else {
            // A close part-way shows as a closed connection or as a socket error, by timing.
            EXPECT_EQ(printed.back().substr(0, 7 + start.size() + 7), "Error: " + start + "failed:");
            if (!c.reason.empty()) {
                EXPECT_EQ(t->GetReason(), c.reason);
            }
        }
    }
}

TEST_F(RawPeer, AWriteThatFailsFailsTheReceive)
{
    // Writes past 20000 bytes fail, as on a full disk.
    struct Limit {
        // Past the limit the kernel sends SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with an error that the engine can report.
        Limit()
        {
            signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit low = saved;
            // Only the soft limit is lowered. The hard limit stays as saved, so the destructor may
            // raise the soft one again without privileges.
            low.rlim_cur = 20000;
            setrlimit(RLIMIT_FSIZE, &low);
        }
        ~Limit()
        {
            // The limit holds for the whole process, so it must be lifted before other tests write
            // larger files.
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, SIG_DFL);
        }
        rlimit saved{};
    };
    std::uint16_t port = 0;
    const int listener = rawpeer::Listen(port);
    ASSERT_GE(listener, 0);
    const std::string data = RandomBytes(50000);
    PeerThread peer;
    peer.Start([&] {
        const int fd = rawpeer::Accept(listener);
        rawpeer::Send(fd, data);
        // Keeps the connection open after the data, so that the failed write ends the receive and
        // not an early close by the peer.
        rawpeer::Read(fd, 1 << 20, 2000);
        close(fd);
    });
    // Being a scoped object, it also restores the limit when an ASSERT below returns early. The
    // limit applies to files and not to sockets, so the peer can still send all 50000 bytes.
    const Limit limit;
    Ctcp(rob, "DCC SEND full.bin " + kLoopbackNumber + " " + std::to_string(port) + " 50000");
    ASSERT_TRUE(WaitUntil([&] { return ann->Last() && IsFinalState(ann->Last()->GetState()); }, 10000));
    EXPECT_EQ(ann->Last()->GetState(), DCC_ERROR);
    EXPECT_EQ(ann->Last()->GetReason(), "cannot write to the file \"" + Incoming("full.bin") + "\"!");
    EXPECT_TRUE(peer.Wait());
    close(listener);
}

TEST_F(RawPeer, ResumeIsAnsweredOnlyForTheOffersOwnNickAndConnection)
{
    TDCCTransfer* t = nullptr;
    std::uint16_t port = 0;
    ASSERT_NO_FATAL_FAILURE(OfferToRob(t, port));
    const std::string p = std::to_string(port);

    // The port is right and only the nick is wrong. The name file.ext differs from the offered
    // r.bin on purpose of the request's form: the same name is accepted from rob below, so the
    // offer is found by its port.
    Ctcp(eve, "DCC RESUME file.ext " + p + " 100");
    EXPECT_FALSE(Reached(eve, "ACCEPT"));
    // The nick and the port are both right here, but the connection belongs to another server. No
    // raw client is signed on there, so the manager is called directly.
    LineRig elsewhere(Settings("elsewhere.example", 0));
    elsewhere.connection->Session().ServerHost = "elsewhere.example";
    EXPECT_FALSE(ann->manager.SetResumePosition(*elsewhere.connection, "rob", port, 100));
    EXPECT_EQ(t->GetResume(), 0u);

    // The same request that eve made, now from the nick that got the offer. Its success shows that
    // the sender was what made the difference.
    Ctcp(rob, "DCC RESUME file.ext " + p + " 100");
    const std::optional<std::string> accept = Reached(rob, "ACCEPT");
    ASSERT_TRUE(accept);
    EXPECT_EQ(rawpeer::CtcpWords(*accept), (std::vector<std::string>{"DCC", "ACCEPT", "file.ext", p, "100"}));
    EXPECT_EQ(t->GetResume(), 100u);
}

TEST_F(RawPeer, ResumeIsAnsweredOnlyForAWholeNumberInsideTheFile)
{
    struct Case {
        const char* position;
        bool answered;
        bool refusedLine;  // not a number: an Error line
    };
    // Valid positions run from 0 to 29999. A well-formed number at or past the end is ignored
    // silently, while a word that is not purely digits gives an error line. The last entry is
    // 2^64, one more than 64 bits can hold, and counts as not a number.
    const Case cases[] = {
        {"0", true, false},       {"29999", true, false}, {"30000", false, false}, {"30001", false, false},
        {"-5", false, true},      {"abc", false, true},   {"5x", false, true},     {"+5", false, true},
        {"18446744073709551616", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // An offer is answered once: each case resumes an offer of its own.
        TDCCTransfer* t = nullptr;
        std::uint16_t port = 0;
        ASSERT_NO_FATAL_FAILURE(OfferToRob(t, port));
        const std::string p = std::to_string(port);
        // A starting value that no case asks for: a refused request must leave the 7 alone, and an
        // accepted \"0\" must really overwrite it.
        t->SetResume(7);
        // Comes after the offer, so that the offer's own line is not among the printed lines
        // compared at the end.
        ann->irc.Forget();
        const std::string request = "DCC RESUME file.ext " + p + " " + c.position;
        Ctcp(rob, request);
        const std::optional<std::string> accept = Reached(rob, "ACCEPT");
        if (c.answered) {
            ASSERT_TRUE(accept);
            EXPECT_EQ(rawpeer::CtcpWords(*accept), (std::vector<std::string>{"DCC", "ACCEPT", "file.ext", p, c.position}));
            EXPECT_EQ(t->GetResume(), std::stoull(c.position));
        } else {
            EXPECT_FALSE(accept);
            EXPECT_EQ(t->GetResume(), 7u);
        }
        EXPECT_EQ(ann->Printed(), c.refusedLine ? std::vector<std::string>{"Error: Refused DCC request from rob: " + request}
                                                : std::vector<std::string>{});
    }
}

TEST_F(RawPeer, AnAcknowledgementAheadOfWhatWasSentFailsTheSend)
{
    constexpr std::size_t kSize = 4 << 20;
    struct Case {
        const char* name;
        std::uint64_t ack;  // in every acknowledgement
    };
    // The first value lies beyond the file altogether. The second, 4194304, would be right at the
    // very end but comes after the first block, so the check has to be against the bytes sent so
    // far and not against the file size.
    const Case cases[] = {{"all ones", 0xFFFFFFFFu}, {"the whole size", kSize}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "ahead" + std::to_string(++n) + ".bin";
        ASSERT_TRUE(WriteFileAt(Outgoing(name), RandomBytes(kSize)));
        ann->irc.Forget();
        scripts.fired.clear();
        sounds.played.clear();
        TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "rob", Outgoing(name));
        ASSERT_NE(t, nullptr);
        std::size_t read = 0;
        PeerThread peer;
        peer.Start([&] {
            std::uint16_t port = 0;
            std::uint64_t size = 0;
            if (!ReadOffer(rob, port, size))
                return;
            // A small window keeps most of the file on the engine's side.
            const int fd = rawpeer::Connect(port, 65536);
            // Every block read is answered with the same acknowledgement, until the engine closes.
            for (;;) {
                // An empty block means that the engine closed the connection or that nothing came
                // in time; either ends the loop, as does a failed write of the acknowledgement.
                const std::string block = rawpeer::Read(fd, 16384, 2000);
                read += block.size();
                if (block.empty() || !rawpeer::Send(fd, rawpeer::Ack(c.ack)))
                    break;
            }
            close(fd);
        });
        ASSERT_TRUE(WaitUntil([&] { return IsFinalState(t->GetState()); }, 20000));
        EXPECT_TRUE(peer.Wait());
        EXPECT_EQ(t->GetState(), DCC_ERROR);
        // The send must stop at the false acknowledgement, before the whole file has gone out.
        EXPECT_LT(read, kSize);
        const std::string reason = "the peer acknowledged bytes that were not sent";
        EXPECT_EQ(t->GetReason(), reason);
        ASSERT_FALSE(ann->Printed().empty());
        EXPECT_EQ(ann->Printed().back(), "Error: DCC send of \"" + Outgoing(name) + "\" to rob failed: " + reason);
        // A failed send is reported once and by the failure event and sound alone.
        EXPECT_EQ(scripts.TextsOf(SE_SENDFAIL).size(), 1u);
        EXPECT_TRUE(scripts.TextsOf(SE_FILESENT).empty());
        EXPECT_EQ(sounds.played, std::vector<std::string>{"sound6"});
    }
}

TEST_F(RawPeer, AcceptConnectsOnlyAResumingReceiveOfThatNickAndConnection)
{
    const std::string data = RandomBytes(30000);
    // A shorter file with the same beginning is already there, which makes ann ask to resume at
    // 4000 instead of connecting.
    ASSERT_TRUE(WriteFileAt(Incoming("part.bin"), data.substr(0, 4000)));
    std::uint16_t port = 0;
    const int listener = rawpeer::Listen(port);
    ASSERT_GE(listener, 0);
    const std::string p = std::to_string(port);
    Ctcp(rob, "DCC SEND part.bin " + kLoopbackNumber + " " + p + " 30000");
    const std::optional<std::string> resume = Reached(rob, "RESUME", 300);
    ASSERT_TRUE(resume);
    // The request names file.ext and not part.bin; the port is what ties it to the offer.
    EXPECT_EQ(rawpeer::CtcpWords(*resume), (std::vector<std::string>{"DCC", "RESUME", "file.ext", p, "4000"}));
    TDCCTransfer* t = ann->Last();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetState(), DCC_RESUMING);

    Ctcp(eve, "DCC ACCEPT file.ext " + p + " 4000");
    RunEventLoopFor(300);
    LineRig elsewhere(Settings("elsewhere.example", 0));
    elsewhere.connection->Session().ServerHost = "elsewhere.example";
    ann->manager.ConnectByPort(*elsewhere.connection, "rob", port);
    // Neither the wrong nick nor the wrong connection may start the transfer. The listener has
    // been open since before the offer, so a mistaken connect would get through and show up as a
    // changed state.
    EXPECT_EQ(t->GetState(), DCC_RESUMING);

    PeerThread peer;
    std::string firstAck;
    peer.Start([&] {
        const int fd = rawpeer::Accept(listener);
        // Only the remaining 26000 bytes are sent. The file comes out whole although the ACCEPT
        // below says 1, because ann goes on from the 4000 she asked for.
        rawpeer::Send(fd, data.substr(4000));
        firstAck = rawpeer::Read(fd, 4);
        rawpeer::Read(fd, 1 << 20);
        close(fd);
    });
    // The position word of an ACCEPT is not read.
    Ctcp(rob, "DCC ACCEPT other.name " + p + " 1");
    ASSERT_TRUE(WaitUntil([&] { return IsFinalState(t->GetState()); }, 10000));
    EXPECT_TRUE(peer.Wait());
    close(listener);
    EXPECT_EQ(t->GetState(), DCC_DONE);
    EXPECT_TRUE(ReadFileAt(Incoming("part.bin")) == data);
    // Acknowledgements count from the start of the file, not of the resume.
    ASSERT_EQ(firstAck.size(), 4u);
    std::uint32_t first = 0;
    std::memcpy(&first, firstAck.data(), 4);
    // Acknowledgements are in network byte order. How much the first read takes depends on timing,
    // hence a range: above the 4000 bytes already on disk and at most the full 30000.
    EXPECT_GT(ntohl(first), 4000u);
    EXPECT_LE(ntohl(first), 30000u);
}

TEST_F(RawPeer, ALateAcceptAfterAFailedResumeChangesNothing)
{
    // The 100 bytes already present turn the 5000-byte offer into a resume.
    ASSERT_TRUE(WriteFileAt(Incoming("gone.bin"), RandomBytes(100)));
    std::uint16_t port = 0;
    // Opening and closing a listener yields a port number that was just free, so the later connect
    // is refused.
    close(rawpeer::Listen(port));  // nothing listens there any more
    const std::string p = std::to_string(port);
    Ctcp(rob, "DCC SEND gone.bin " + kLoopbackNumber + " " + p + " 5000");
    ASSERT_TRUE(Reached(rob, "RESUME", 300));
    TDCCTransfer* t = ann->Last();
    ASSERT_NE(t, nullptr);
    Ctcp(rob, "DCC ACCEPT file.ext " + p + " 100");
    ASSERT_TRUE(WaitUntil([&] { return t->GetState() == DCC_ERROR; }));
    EXPECT_EQ(t->GetReason(), "cannot connect!");
    // Drops the failure's own line, so that anything printed from here on comes from the repeated
    // ACCEPTs.
    ann->irc.Forget();
    for (int i = 0; i < 2; ++i)
        Ctcp(rob, "DCC ACCEPT file.ext " + p + " 100");
    RunEventLoopFor(400);
    EXPECT_EQ(t->GetState(), DCC_ERROR);
    EXPECT_TRUE(ann->Printed().empty());
}

TEST_F(RawPeer, ResumingFromAFileThatIsNotSmallerFails)
{
    // Both sides of the rule for an offer of 5000 bytes: an existing file of equal size and one
    // that is larger.
    for (std::size_t existing : {5000u, 6000u}) {
        SCOPED_TRACE(existing);
        ASSERT_TRUE(WriteFileAt(Incoming("full.bin"), RandomBytes(existing)));
        ann->irc.Forget();
        // Called directly with resuming asked for. The failure is known at once, so the state is
        // checked without turning the loop, and no RESUME may go out.
        ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 5000, Incoming("full.bin"));
        EXPECT_EQ(ann->Last()->GetState(), DCC_ERROR);
        EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: DCC receive of \"" + Incoming("full.bin")
                                                           + "\" from rob failed: the existing file is not smaller "
                                                             "than the offered one"});
        EXPECT_FALSE(Reached(rob, "RESUME"));
        EXPECT_EQ(ReadFileAt(Incoming("full.bin")).size(), existing);
    }
}

}  // namespace

namespace {

TEST_F(RawPeer, AReceiveNeverWritesThroughASymbolicLink)
{
    Preferences.SetIfExists(1);  // overwrite
    const std::string outside = files.Path() + "/outside.bin";
    ASSERT_TRUE(WriteFileAt(outside, "untouched"));
    // The link sits in the download folder under the offered name and points to a file outside it.
    ASSERT_EQ(symlink(outside.c_str(), Incoming("link.bin").c_str()), 0);
    std::uint16_t port = 0;
    const int listener = rawpeer::Listen(port);
    ASSERT_GE(listener, 0);
    PeerThread peer;
    peer.Start([&] {
        const int fd = rawpeer::Accept(listener);
        // Nine bytes, as offered and as long as \"untouched\", so only the contents can show
        // whether the target was written.
        rawpeer::Send(fd, "replaced!");
        rawpeer::Read(fd, 4, 1000);
        close(fd);
    });
    Ctcp(rob, "DCC SEND link.bin " + kLoopbackNumber + " " + std::to_string(port) + " 9");
    ASSERT_TRUE(WaitUntil([&] { return ann->Last() && IsFinalState(ann->Last()->GetState()); }, 10000));
    EXPECT_TRUE(peer.Wait());
    close(listener);
    EXPECT_EQ(ann->Last()->GetState(), DCC_ERROR);
    // The link is refused as a file that cannot be written, even though overwriting is switched
    // on.
    EXPECT_EQ(ann->Last()->GetReason(), "cannot write to the file \"" + Incoming("link.bin") + "\"!");
    EXPECT_EQ(ReadFileAt(outside), "untouched");
}

}  // namespace
