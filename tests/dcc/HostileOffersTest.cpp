// Offers and peers that try to make the engine lose a file, block the
// user-interface thread or hold sockets without end, and the forms other
// clients send: quoted names with blanks, negative 32-bit sizes.
#include "tests/dcc/DccTestSupport.h"

#include "dcc/DCCOfferDialogs.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using namespace std::chrono_literals;

const std::string kLoopbackNumber = "2130706433";

// Stands in for the window code's dialogs: the offers that wait in one,
// how often the transfers window was asked for.
class CountingDialogs : public DCCOfferDialogs {
public:
    void ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t, std::string_view fileName,
                       std::uint16_t, std::uint32_t) override
    {
        // Keeps the full path that the dialog would save to. The manager can read it back through
        // WaitingOffers, which is how a name still being asked about can count as taken.
        const std::string name(fileName);
        waiting.push_back({DccOfferKind::File, &connection, sender.GetNick(), Preferences.DownloadDirFor(name) + name});
    }
    void ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t, std::uint32_t, int) override
    {
        // A chat saves no file, so its path stays empty.
        waiting.push_back({DccOfferKind::Chat, &connection, sender.GetNick(), {}});
    }
    std::vector<WaitingOffer> WaitingOffers() const override { return waiting; }
    void ShowTransfers(ConnectionContext&) override { ++transfersShown; }

    int Waiting(DccOfferKind kind, const std::string& nick) const
    {
        return static_cast<int>(std::count_if(waiting.begin(), waiting.end(), [&](const WaitingOffer& offer) {
            return offer.kind == kind && offer.nick == nick;
        }));
    }

    // Open to the tests, which remove entries to stand for a dialog the user has answered.
    std::vector<WaitingOffer> waiting;
    int transfersShown = 0;
};

// Every extended attribute of the file, "name=value;" each.
std::string Attributes(const std::string& path)
{
    char names[1024];
    const ssize_t length = listxattr(path.c_str(), names, sizeof names);
    std::string all;
    // listxattr fills the buffer with names that each end in a zero byte, so the step is the
    // name's length plus one: after the 16 characters of user.xdg.comment the next name starts at
    // 17. A failed call returns -1, and the loop then adds nothing.
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[256];
        const ssize_t size = getxattr(path.c_str(), names + at, value, sizeof value);
        // The value has no closing zero byte, so its length comes from getxattr. A failed read
        // gives -1, which is raised to 0 and shows as an empty value.
        all += std::string(names + at) + "=" + std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))) + ";";
    }
    return all;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether a connection waits on the listener.
bool Pending(int listener)
{
    // Looks without waiting. A test that expects no connection must therefore run the event loop
    // first, to give a wrong one the time to show up.
    return rawpeer::WaitFor(listener, POLLIN, 0);
}

// The fixture for peers that speak raw IRC and raw sockets: rob and eve make offers by hand, and
// ann's real engine answers them. What she does shows in her manager's transfers, her printed
// lines, the router's offers and the dialogs below.
struct Hostile : testing::Test, RawPeersWorld {
    void SetUp() override
    {
        // A fatal failure inside SignOnAll only leaves that function. The wrapper makes it end
        // SetUp too, so that ann is not used when signing on went wrong.
        ASSERT_NO_FATAL_FAILURE(SignOnAll());
        ann->manager.SetOfferDialogs(&dialogs);
    }
    void TearDown() override
    {
        // The dialogs are a member of this struct and are destroyed before the base that holds
        // ann, so the manager must let go of them here. ann is null when signing on failed early.
        if (ann)
            ann->manager.SetOfferDialogs(nullptr);
    }
    // An offer to ann from the raw client, then ann's event loop until the
    // offer has had its effect.
    void Offer(RawIrcClient& from, const std::string& text)
    {
        // An offer shows itself in one of three ways: a new transfer, a printed line or a question
        // to the user. The counts are taken before sending, so that a change in one of them ends
        // the wait.
        const std::size_t transfers = ann->manager.GetTransfers().size();
        const std::size_t printed = ann->Printed().size();
        const std::size_t asked = router.offers.size();
        Ctcp(from, text);
        WaitUntil([&] {
            return ann->manager.GetTransfers().size() != transfers || ann->Printed().size() != printed
                   || router.offers.size() != asked;
        });
        // The first visible change need not be the last. A little more of the event loop lets a
        // late connect or a second line appear before the test looks.
        RunEventLoopFor(100);
    }
    void Forget()
    {
        ann->irc.Forget();
        router.offers.clear();
    }
    std::string Receive(const std::string& path) const { return "DCC receive of \"" + path + "\""; }

    CountingDialogs dialogs;
};

TEST_F(Hostile, ASecondOfferOfANameInUseNeverOpensItsFile)
{
    struct Case {
        const char* name;
        std::uint8_t ifExists;
        bool asked;  // a dialog asks for a new name; else an Error line
    };
    // With 1 and 2 the engine takes the offer without asking and must fail it with an Error line.
    // With 0 it asks first, and the test then accepts under the same name, which must fail in the
    // same way.
    const Case cases[] = {{"overwrite", 1, false}, {"resume", 2, false}, {"ask", 0, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences.SetIfExists(c.ifExists);
        const std::string name = "same" + std::to_string(++n) + ".bin";
        const std::string robs = RandomBytes(40000, 1);
        std::uint16_t robPort = 0;
        std::uint16_t evePort = 0;
        const int robListener = rawpeer::Listen(robPort);
        const int eveListener = rawpeer::Listen(evePort);
        // Steps the peer thread and the test together: 1 means that rob's first 10000 bytes are
        // sent, 2 lets him send the other 30000. Eve's offer falls between the two.
        std::atomic<int> stage{0};
        PeerThread peer;
        peer.Start([&] {
            const int fd = rawpeer::Accept(robListener);
            rawpeer::Send(fd, robs.substr(0, 10000));
            stage = 1;
            while (stage != 2)
                std::this_thread::sleep_for(5ms);
            rawpeer::Send(fd, robs.substr(10000));
            // Takes in ann's acknowledgements before closing. Closing a socket with unread data
            // can make TCP reset the connection, and ann could then lose the end of the file.
            rawpeer::Read(fd, 1 << 20);
            close(fd);
        });
        Forget();
        Offer(rob, "DCC SEND " + name + " " + kLoopbackNumber + " " + std::to_string(robPort) + " 40000");
        ASSERT_TRUE(WaitUntil([&] { return stage == 1; }));
        TDCCTransfer* first = ann->Last();
        ASSERT_NE(first, nullptr);
        // Having counted 10000 bytes, the first receive is surely writing its file when the second
        // offer of that name arrives.
        ASSERT_TRUE(WaitUntil([&] { return first->GetDone() == 10000; }));
        const std::size_t transfers = ann->manager.GetTransfers().size();

        Offer(eve, "DCC SEND " + name + " " + kLoopbackNumber + " " + std::to_string(evePort) + " 40000");
        if (c.asked) {
            EXPECT_EQ(router.offers, std::vector<std::string>{name + " 40000"});
            EXPECT_EQ(ann->manager.GetTransfers().size(), transfers);
            // Accepting it anyway, as a dialog's OK would.
            ann->manager.ReceiveFile(ann->Connection(), "eve", true, evePort, htonl(INADDR_LOOPBACK), 40000, Incoming(name));
        }
        // Both ways meet here: one new transfer, already failed, with the path named as in use.
        // The listener check below adds that ann never even connected to eve.
        ASSERT_EQ(ann->manager.GetTransfers().size(), transfers + 1);
        EXPECT_EQ(ann->Last()->GetState(), DCC_ERROR);
        EXPECT_TRUE(HasLine(ann->Printed(), "Error: " + Receive(Incoming(name)) + " from eve failed: \"" + Incoming(name)
                                                + "\" is in use by another transfer"));
        RunEventLoopFor(100);
        EXPECT_FALSE(Pending(eveListener));

        stage = 2;
        ASSERT_TRUE(WaitUntil([&] { return IsFinalState(first->GetState()); }));
        EXPECT_TRUE(peer.Wait());
        EXPECT_EQ(first->GetState(), DCC_DONE);
        // The file must hold rob's 40000 bytes and nothing of eve's. Comparing inside EXPECT_TRUE
        // keeps random bytes out of the output on a mismatch.
        EXPECT_TRUE(ReadFileAt(Incoming(name)) == robs);
        close(robListener);
        close(eveListener);
    }
}

// A name longer than the download folder takes is cut to fit before the
// offer is looked at: the dialog asks about, and the receive writes, the
// name used, its extension and its characters whole.
TEST_F(Hostile, ANameTooLongForTheFolderIsCutBeforeTheOfferIsTaken)
{
    // The lengths worked out below hold only for a limit of 255 bytes, so another file system
    // skips the test.
    if (pathconf(downloads.Path().c_str(), _PC_NAME_MAX) != 255)
        GTEST_SKIP() << "the download folder's file system does not take names of 255 bytes";
    std::string offered;
    // Each round adds one character of two bytes in UTF-8, so the name is 300 bytes and, with its
    // extension, 304: well over the limit.
    for (int i = 0; i < 150; ++i)
        offered += "\xC3\xA9";
    offered += ".bin";
    // The extension leaves 251 bytes for the rest. As 251 would cut a two-byte character in half,
    // the name keeps 250 bytes, or 125 characters, and is 254 bytes long in all.
    const std::string used = offered.substr(0, 250) + ".bin";
    const std::string bytes = RandomBytes(1000);
    std::uint16_t port = 0;
    const int listener = rawpeer::Listen(port);
    const std::string offer = "DCC SEND " + offered + " " + kLoopbackNumber + " " + std::to_string(port) + " 1000";

    // With 1 an offer is asked about and starts no receive; with 0, set further down, the same
    // offer is taken at once. Both must use the same shortened name.
    Preferences.SetOnSendRequest(1);
    Forget();
    Offer(rob, offer);
    EXPECT_EQ(router.offers, std::vector<std::string>{used + " 1000"});
    ASSERT_EQ(dialogs.waiting.size(), 1u);
    // Refused: a dialog still waiting would keep its name from the receive.
    dialogs.waiting.clear();

    Preferences.SetOnSendRequest(0);
    Forget();
    PeerThread peer;
    peer.Start([&] {
        const int fd = rawpeer::Accept(listener);
        rawpeer::Send(fd, bytes);
        rawpeer::Read(fd, 1 << 20);
        close(fd);
    });
    Offer(rob, offer);
    TDCCTransfer* receive = ann->Last();
    ASSERT_NE(receive, nullptr);
    EXPECT_EQ(receive->GetFile(), Incoming(used));
    ASSERT_TRUE(WaitUntil([&] { return IsFinalState(receive->GetState()); }));
    EXPECT_EQ(receive->GetState(), DCC_DONE) << receive->GetReason();
    EXPECT_TRUE(peer.Wait());
    EXPECT_TRUE(ReadFileAt(Incoming(used)) == bytes);
    close(listener);
}

// Two names too long for the folder that agree in their first 280 bytes
// shorten alike. Whatever IfExists says, each arrives whole in a file of its
// own: while the first is still coming, after it, and when a file of the
// shortened name was there before. Nothing is resumed, overwritten or asked.
TEST_F(Hostile, NamesThatShortenAlikeArriveInFilesOfTheirOwn)
{
    if (pathconf(downloads.Path().c_str(), _PC_NAME_MAX) != 255)
        GTEST_SKIP() << "the download folder's file system does not take names of 255 bytes";
    enum class When { Together, OneAfterTheOther, ShortenedNameThere };
    const std::pair<const char*, When> situations[] = {
        {"the second offer while the first is coming", When::Together},
        {"the second offer after the first", When::OneAfterTheOther},
        {"a file of the shortened name there before", When::ShortenedNameThere},
    };
    int n = 0;
    for (const std::uint8_t ifExists : {0, 1, 2}) {
        for (const auto& [situation, when] : situations) {
            SCOPED_TRACE(std::string(situation) + ", IfExists " + std::to_string(ifExists));
            Preferences.SetIfExists(ifExists);
            // The round's number goes into the name, so none of the nine rounds meets a file that
            // an earlier one left in the folder.
            const std::string prefix = "case" + std::to_string(++n) + "-";
            const std::string common = prefix + std::string(280 - prefix.size(), 'n');
            // Room for a number in the name: 255 bytes less 4 for the extension and 4 for " (2)"
            // leave 247. Without a number the stem may have 251 bytes.
            const std::string stem = common.substr(0, 247);
            const std::string shortened = common.substr(0, 251) + ".bin";
            std::vector<std::string> used{shortened, stem + " (2).bin"};
            if (when == When::ShortenedNameThere) {
                ASSERT_TRUE(WriteFileAt(Incoming(shortened), "there before"));
                // With the shortened name taken on the disk, both offers move up by one: rob's
                // file gets (2) and eve's gets (3).
                used = {stem + " (2).bin", stem + " (3).bin"};
            }
            // Different sizes and different random bytes for the two senders, so a swapped or
            // mixed file cannot pass for the right one.
            const std::string robs = RandomBytes(30000, static_cast<unsigned>(n));
            const std::string eves = RandomBytes(20000, static_cast<unsigned>(n) + 100);
            std::uint16_t robPort = 0;
            std::uint16_t evePort = 0;
            const int robListener = rawpeer::Listen(robPort);
            const int eveListener = rawpeer::Listen(evePort);
            // Only the overlapping case holds rob back after 10000 bytes. In the others the flag
            // is true from the start and he sends everything in one go.
            std::atomic<bool> release{when != When::Together};
            PeerThread robPeer;
            robPeer.Start([&] {
                const int fd = rawpeer::Accept(robListener);
                rawpeer::Send(fd, robs.substr(0, 10000));
                // The wait has a limit of its own, so the peer thread also comes to an end when
                // the test never gets as far as releasing it.
                WaitUntil([&] { return release.load(); }, 10000);
                rawpeer::Send(fd, robs.substr(10000));
                rawpeer::Read(fd, 1 << 20);
                close(fd);
            });
            PeerThread evePeer;
            evePeer.Start([&] {
                const int fd = rawpeer::Accept(eveListener);
                rawpeer::Send(fd, eves);
                rawpeer::Read(fd, 1 << 20);
                close(fd);
            });
            Forget();
            // The 14 letters after the common 280 bytes are all that tells the two names apart,
            // and they lie beyond the cut. Each name is 298 bytes long as offered.
            Offer(rob, "DCC SEND " + common + std::string(14, 'r') + ".bin " + kLoopbackNumber + " "
                           + std::to_string(robPort) + " 30000");
            TDCCTransfer* first = ann->Last();
            ASSERT_NE(first, nullptr);
            // Together needs the first receive to be still open, so it waits for the 10000 bytes
            // only. The other situations wait until it has ended and its file is complete.
            const bool settled = when == When::Together ? WaitUntil([&] { return first->GetDone() == 10000; })
                                                        : WaitUntil([&] { return IsFinalState(first->GetState()); });
            EXPECT_TRUE(settled);
            Offer(eve, "DCC SEND " + common + std::string(14, 'e') + ".bin " + kLoopbackNumber + " "
                           + std::to_string(evePort) + " 20000");
            TDCCTransfer* second = ann->Last();
            // Set before the assertion, which may leave the test early, so that rob's thread is
            // not kept waiting in that case.
            release = true;
            ASSERT_NE(second, first);
            EXPECT_TRUE(WaitUntil([&] { return IsFinalState(first->GetState()) && IsFinalState(second->GetState()); }));
            EXPECT_TRUE(robPeer.Wait());
            EXPECT_TRUE(evePeer.Wait());
            // Even with IfExists at 0, which asks about a name in use, a clash that comes from the
            // shortening alone is settled without a question.
            EXPECT_TRUE(router.offers.empty());
            EXPECT_EQ(first->GetFile(), Incoming(used[0]));
            EXPECT_EQ(second->GetFile(), Incoming(used[1]));
            EXPECT_EQ(first->GetState(), DCC_DONE) << first->GetReason();
            EXPECT_EQ(second->GetState(), DCC_DONE) << second->GetReason();
            EXPECT_TRUE(ReadFileAt(Incoming(used[0])) == robs);
            EXPECT_TRUE(ReadFileAt(Incoming(used[1])) == eves);
            if (when == When::ShortenedNameThere) {
                EXPECT_EQ(ReadFileAt(Incoming(shortened)), "there before");
            }
            close(robListener);
            close(eveListener);
        }
    }
}

// Asked about, two offers that shorten alike wait in dialogs at once: the
// second is asked about under a name of its own, not the one the first
// dialog would save to.
TEST_F(Hostile, NamesThatShortenAlikeAreAskedAboutUnderNamesOfTheirOwn)
{
    if (pathconf(downloads.Path().c_str(), _PC_NAME_MAX) != 255)
        GTEST_SKIP() << "the download folder's file system does not take names of 255 bytes";
    const std::string common(280, 'n');
    Preferences.SetOnSendRequest(1);
    Forget();
    // Nothing listens on ports 5000 and 5001, and nothing has to: while a dialog is waiting no
    // connection is made. No file exists yet either, so only the first dialog's path can make the
    // second name differ.
    Offer(rob, "DCC SEND " + common + std::string(14, 'r') + ".bin " + kLoopbackNumber + " 5000 10");
    Offer(eve, "DCC SEND " + common + std::string(14, 'e') + ".bin " + kLoopbackNumber + " 5001 10");
    EXPECT_EQ(router.offers, (std::vector<std::string>{common.substr(0, 251) + ".bin 10",
                                                        common.substr(0, 247) + " (2).bin 10"}));
}

TEST_F(Hostile, AFileThatIsNotRegularIsRefusedWithoutBlocking)
{
    // Opening a named pipe normally blocks until somebody opens its other end. A plain open here
    // would stop the user-interface thread for good.
    ASSERT_EQ(mkfifo(Outgoing("pipe").c_str(), 0644), 0);
    Forget();
    TDCCTransfer* send = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("pipe"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->GetState(), DCC_ERROR);
    EXPECT_FALSE(send->HasSocket());
    EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: DCC send of \"" + Outgoing("pipe") + "\" to rob failed: "
                                                       "file is either empty or not accessible or a socket couldn't be created"});
    EXPECT_FALSE(rob.WaitFor("DCC SEND", 300));

    ASSERT_EQ(mkfifo(Incoming("pipe.bin").c_str(), 0644), 0);
    std::uint16_t port = 0;
    const int listener = rawpeer::Listen(port);
    // The refusal must come before the setting is looked at, so all three values give the same
    // single line, with no question and no connection to the sender.
    for (const std::uint8_t ifExists : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(ifExists));
        Preferences.SetIfExists(ifExists);
        Forget();
        Offer(rob, "DCC SEND pipe.bin " + kLoopbackNumber + " " + std::to_string(port) + " 5000");
        EXPECT_TRUE(router.offers.empty());
        EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: " + Receive(Incoming("pipe.bin")) + " from rob failed: \""
                                                           + Incoming("pipe.bin") + "\" is not a regular file"});
        EXPECT_FALSE(Pending(listener));
        // The pipe itself must survive, also with IfExists at 1, where an ordinary file would have
        // been overwritten.
        struct stat info {};
        ASSERT_EQ(stat(Incoming("pipe.bin").c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
    close(listener);
}

TEST_F(Hostile, ASendIsCompleteOnlyWhenThePeerGotEveryByte)
{
    struct Case {
        const char* name;
        std::size_t size;
        int waitMs;  // before the peer closes; -1 reads the whole file first
        DCCTransferState state;
    };
    // A thousand bytes fit into the socket buffers, so writing them succeeds even if the peer
    // reads none. That must not count as complete: only a peer that read everything before closing
    // gives DCC_DONE, with or without acknowledgements.
    const Case cases[] = {
        {"a peer that closes at once", 1000, 0, DCC_ERROR},
        {"a peer that closes unread", 1000, 300, DCC_ERROR},
        {"a big file closed unread", 300000, 300, DCC_ERROR},
        {"a peer that reads and never acknowledges", 1000, -1, DCC_DONE},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "unread" + std::to_string(++n) + ".bin";
        ASSERT_TRUE(WriteFileAt(Outgoing(name), RandomBytes(c.size)));
        TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "rob", Outgoing(name));
        ASSERT_NE(t, nullptr);
        PeerThread peer;
        peer.Start([&] {
            // Runs on the peer's thread. When no offer arrives it returns without connecting, and
            // the wait for a final state below then reports the failure.
            const std::optional<std::string> line = rob.WaitFor("DCC SEND " + name, 5000);
            if (!line)
                return;
            // The words are DCC, SEND, the name, the address and the port, so index 4 is the port
            // on which ann listens.
            const int fd = rawpeer::Connect(static_cast<std::uint16_t>(std::stoul(rawpeer::CtcpWords(*line)[4])));
            if (c.waitMs < 0)
                rawpeer::Read(fd, c.size);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
            close(fd);
        });
        ASSERT_TRUE(WaitUntil([&] { return IsFinalState(t->GetState()); }, 10000));
        EXPECT_TRUE(peer.Wait());
        EXPECT_EQ(t->GetState(), c.state) << t->GetReason();
    }
}

TEST_F(Hostile, AnOfferNoOneAnswersEndsAfterFiveMinutes)
{
    // The defaults in use: an offer lasts 300 seconds, and the sweep that ends it runs every 1000
    // milliseconds. The test moves ann's clock by hand but has to wait for the sweep in real time.
    EXPECT_EQ(DCCServices{}.offerTimeoutSeconds, 300);
    EXPECT_EQ(DCCServices{}.sweepMs, 1000);
    EXPECT_EQ(DCCServices{}.refusalLineMs, 1000);
    struct Case {
        const char* name;
        bool sending;
        std::string line;  // printed after five minutes, for each
    };
    const Case cases[] = {
        {"a send no one connects to", true,
         "Error: DCC send of \"" + Outgoing("late.bin") + "\" to rob failed: the offer timed out: no one connected "
                                                        "within 5 minutes"},
        // As many as may wait: once they end, offers are taken again.
        {"resumes no one accepts", false,
         "Error: DCC receive of \"" + Incoming("late.bin") + "\" from rob failed: the resume request timed out: no "
                                                            "answer within 5 minutes"},
    };
    RecordingRows rows;
    ann->manager.SetView(&rows);
    // A guard for the scope: its deleter unbinds the view, also when an assertion leaves the test
    // early. It is declared after the rows, so it is destroyed before them.
    const std::unique_ptr<TDCCMgr, void (*)(TDCCMgr*)> unbind(&ann->manager, [](TDCCMgr* m) { m->SetView(nullptr); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ann->manager.Clear();
        std::vector<TDCCTransfer*> started;
        if (c.sending) {
            ASSERT_TRUE(WriteFileAt(Outgoing("late.bin"), RandomBytes(3000)));
            started.push_back(ann->manager.SendFile(ann->Connection(), "rob", Outgoing("late.bin")));
            ASSERT_NE(started.back(), nullptr);
        } else {
            ASSERT_TRUE(WriteFileAt(Incoming("late.bin"), "part"));
            // Starts as many resumes as may wait at once. Each needs its own path, since a second
            // receive on a held path would fail at once instead of waiting.
            for (int i = 0; i < kMaxWaitingReceives; ++i) {
                // Each on a path of its own but the last, which shows the line.
                const std::string path = i + 1 < kMaxWaitingReceives ? Incoming("late" + std::to_string(i) + ".bin")
                                                                     : Incoming("late.bin");
                ASSERT_TRUE(WriteFileAt(path, "part"));
                ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 1000, path);
                started.push_back(ann->Last());
                ASSERT_EQ(started.back()->GetState(), DCC_RESUMING);
            }
            // With every place taken, even another nick is turned away. The same question must be
            // answered with yes once the resumes have timed out.
            EXPECT_FALSE(ann->manager.AdmitOffer(ann->Connection(), "eve", std::nullopt));
        }
        const std::uint16_t port = started.back()->GetPort();
        // One second short of the 300. Running the loop for 1200 milliseconds lets at least one
        // sweep pass, so the offer is still open by rule and not for want of a check.
        ann->clock += 299;
        RunEventLoopFor(1200);
        EXPECT_FALSE(IsFinalState(started.back()->GetState()));
        Forget();
        rows.calls.clear();
        // The clock now stands at 300 seconds, and the next sweep must end every offer that was
        // started, not just the last.
        ann->clock += 1;
        ASSERT_TRUE(WaitUntil([&] { return started.back()->GetState() == DCC_ERROR; }, 3000));
        for (TDCCTransfer* t : started) {
            EXPECT_EQ(t->GetState(), DCC_ERROR);
            EXPECT_FALSE(t->HasSocket());
        }
        ASSERT_EQ(ann->Printed().size(), started.size());
        EXPECT_EQ(ann->Printed().back(), c.line);
        // One row change for each transfer that ended. The number at the end of a row's text fits
        // the 4 bytes of "part" already there for a resume, and 0 for a send that got nowhere.
        EXPECT_EQ(rows.calls.size(), started.size());
        EXPECT_EQ(rows.calls.back(), std::string("changed rob error ") + (c.sending ? "0" : "4"));
        EXPECT_FALSE(ann->manager.HoldsPath(started.back()->GetFile()));
        if (c.sending) {
            RunEventLoopFor(50);
            // The listening socket must be gone, not just the transfer's state changed: a late
            // peer can no longer connect to the old port.
            EXPECT_LT(rawpeer::Connect(port), 0);
        } else {
            EXPECT_TRUE(ann->manager.AdmitOffer(ann->Connection(), "eve", std::nullopt));
        }
    }
}

TEST_F(Hostile, AnOfferThatNeverWroteLeavesAnExistingFileAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> act;
    };
    // Three ways to end before a byte is written. The offered size of 4 equals the 4 bytes of
    // "mine", so nothing is left to resume, and the size of 0 has nothing to receive.
    const Case cases[] = {
        {"cancelled while resuming",
         [&](const std::string& path) {
             ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 1000, path);
             ASSERT_EQ(ann->Last()->GetState(), DCC_RESUMING);
             ann->manager.Cancel(*ann->Last());
         }},
        {"refused as not smaller",
         [&](const std::string& path) {
             ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 4, path);
         }},
        {"empty", [&](const std::string& path) {
             ann->manager.ReceiveFile(ann->Connection(), "rob", false, 5555, htonl(INADDR_LOOPBACK), 0, path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Incoming("notes.txt");
        ASSERT_TRUE(WriteFileAt(path, "mine"));
        // The user's own comment on the file, stored as its 6 characters without a closing zero
        // byte.
        ASSERT_EQ(setxattr(path.c_str(), "user.xdg.comment", "my own", 6, 0), 0);
        c.act(path);
        ASSERT_TRUE(IsFinalState(ann->Last()->GetState()));
        EXPECT_EQ(ReadFileAt(path), "mine");
        // Comparing the whole list shows two things at once: the comment is unchanged, and the
        // engine has added no other attribute.
        EXPECT_EQ(Attributes(path), "user.xdg.comment=my own;");
    }
}

TEST_F(Hostile, ALineTheSendQueueCannotTakeFailsTheTransferAtOnce)
{
    // Queues filler until the first refusal, which leaves no room for the offer of the send or the
    // request of the resume that follow.
    while (ann->Connection().Queue().QueueLine("PRIVMSG nobody :filler")) {
    }
    ASSERT_TRUE(WriteFileAt(Outgoing("q.bin"), RandomBytes(3000)));
    ASSERT_TRUE(WriteFileAt(Incoming("q.bin"), "part"));
    TDCCTransfer* send = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("q.bin"));
    ASSERT_NE(send, nullptr);
    ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 1000, Incoming("q.bin"));
    // Neither line could go out, so no peer would ever answer. Both transfers must end at once and
    // close their sockets instead of waiting for the offer to time out.
    for (TDCCTransfer* t : {send, ann->Last()}) {
        EXPECT_EQ(t->GetState(), DCC_ERROR);
        EXPECT_EQ(t->GetReason(), "the send queue is full");
        EXPECT_FALSE(t->HasSocket());
    }
}

TEST_F(Hostile, OffersPastTheBoundsAreRefusedWithOneLineASecond)
{
    // Auto-accepted offers open the transfers window first.
    Preferences.SetIfExists(2);
    // Fills every waiting place. The first comes in as a real offer and the others by direct
    // calls, which is quicker, and each must have asked for the transfers window.
    for (int i = 0; i < kMaxWaitingReceives; ++i) {
        const std::string name = "w" + std::to_string(i) + ".bin";
        ASSERT_TRUE(WriteFileAt(Incoming(name), "part"));
        if (i == 0)
            Offer(rob, "DCC SEND " + name + " " + kLoopbackNumber + " 5555 1000");
        else
            ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 1000, Incoming(name));
        ASSERT_EQ(ann->Last()->GetState(), DCC_RESUMING);
    }
    EXPECT_EQ(dialogs.transfersShown, kMaxWaitingReceives);
    const std::size_t transfers = ann->manager.GetTransfers().size();
    Forget();
    const std::string refused = "Error: Refused DCC offer from eve: too many offers are waiting";
    // The first refusal is printed at once and names eve. The other two fall into the same second
    // and are gathered: 300 milliseconds later there is still one line, and then a second one
    // counts 2 more.
    for (int i = 0; i < 3; ++i)
        Ctcp(eve, "DCC SEND more" + std::to_string(i) + ".bin " + kLoopbackNumber + " 5555 1000");
    ASSERT_TRUE(WaitUntil([&] { return !ann->Printed().empty(); }));
    RunEventLoopFor(300);
    EXPECT_EQ(ann->Printed(), std::vector<std::string>{refused});
    ASSERT_TRUE(WaitUntil([&] { return ann->Printed().size() == 2; }, 3000));
    EXPECT_EQ(ann->Printed().back(), "Error: Refused 2 more DCC offers: too many offers are waiting");
    EXPECT_EQ(ann->manager.GetTransfers().size(), transfers);
    // Another connection's offers are not held against it.
    LineRig other(Settings("127.0.0.1", 0));
    EXPECT_TRUE(ann->manager.AdmitOffer(*other.connection, "eve", std::nullopt));
}

namespace {

// How many offers the printed lines refused.
int Refused(const std::vector<std::string>& printed)
{
    // Adds up both kinds of line. The one that names a nick stands for one offer and the
    // collecting one for the number it gives, so a single line followed by "2 more" makes 3.
    int refused = 0;
    for (const std::string& line : printed) {
        int more = 0;
        if (line.starts_with("Error: Refused DCC offer from ") && line.ends_with(": too many offers are waiting"))
            ++refused;
        else if (std::sscanf(line.c_str(), "Error: Refused %d more DCC offer", &more) == 1)
            refused += more;
    }
    return refused;
}

}  // namespace

// Under "ask" chat and file offers wait in dialogs within bounds of their
// own, and one nick holds only a share of either: strangers' chats do not
// keep a friend's file from being asked about.
TEST_F(Hostile, ChatAndFileOffersWaitWithinBoundsOfTheirOwnAndOneNickOnlyInItsShare)
{
    const std::uint8_t chats = Preferences.GetOnChatRequest();
    Preferences.SetOnChatRequest(1);
    Preferences.SetOnSendRequest(1);
    // The offer sound goes with a dialog, never with a refusal.
    const std::string offerSound = "sound " + std::to_string(SoundDCCOffer);
    // A reference and not a copy, so that each count takes in the sounds played up to that moment.
    const std::vector<std::string>& calls = ann->irc.rig.sink.calls;
    const auto offerSounds = [&] { return std::count(calls.begin(), calls.end(), offerSound); };
    Forget();
    int files = 0;
    // Sends without waiting, unlike the fixture's Offer, so that several offers can arrive in a
    // row. The file number gives each offer a name of its own, which keeps clashes of names out of
    // the picture.
    const auto offer = [&](RawIrcClient& from, DccOfferKind kind) {
        if (kind == DccOfferKind::Chat)
            Ctcp(from, "DCC CHAT chat " + kLoopbackNumber + " 5555");
        else
            Ctcp(from, "DCC SEND f" + std::to_string(++files) + ".bin " + kLoopbackNumber + " 5555 1000");
    };
    struct Waiting {
        int eveChats, robChats, eveFiles, robFiles;
        int refused;  // in all, as the refusal lines count them
    };
    // Until the dialogs and the refusal lines show it all.
    const auto seen = [&](const Waiting& w) {
        // Waits for exact numbers, so a dialog too many fails the step just as one too few does.
        // Counting refusals by their number and not by lines makes it the same however they were
        // gathered.
        return WaitUntil([&] {
            return dialogs.Waiting(DccOfferKind::Chat, "eve") == w.eveChats && dialogs.Waiting(DccOfferKind::Chat, "rob") == w.robChats
                   && dialogs.Waiting(DccOfferKind::File, "eve") == w.eveFiles
                   && dialogs.Waiting(DccOfferKind::File, "rob") == w.robFiles && Refused(ann->Printed()) == w.refused;
        });
    };
    struct Step {
        const char* what;
        RawIrcClient* from;
        DccOfferKind kind;
        int offers;
        Waiting after;
    };
    // The numbers add up from step to step. Five chats and five files may wait, and one nick may
    // hold three of each. Rob's third chat is within his share but would be the sixth, so it is
    // refused.
    const Step steps[] = {
        {"one nick's many chats: three wait", &eve, DccOfferKind::Chat, 5, {3, 0, 0, 0, 2}},
        {"five chats wait", &rob, DccOfferKind::Chat, 2, {3, 2, 0, 0, 2}},
        {"past the chats' bound, within the nick's share", &rob, DccOfferKind::Chat, 1, {3, 2, 0, 0, 3}},
        {"another nick's file offer is asked about", &rob, DccOfferKind::File, 1, {3, 2, 0, 1, 3}},
        {"one nick's many files", &eve, DccOfferKind::File, 4, {3, 2, 3, 1, 4}},
        {"files up to their own bound", &rob, DccOfferKind::File, 1, {3, 2, 3, 2, 4}},
        {"past the files' bound", &rob, DccOfferKind::File, 1, {3, 2, 3, 2, 5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int i = 0; i < step.offers; ++i)
            offer(*step.from, step.kind);
        ASSERT_TRUE(seen(step.after));
        // Each waiting dialog has sounded once. After the last step that makes 3 + 2 + 3 + 2 = 10
        // sounds, while the 5 refused offers stayed silent.
        EXPECT_EQ(offerSounds(), step.after.eveChats + step.after.robChats + step.after.eveFiles + step.after.robFiles);
    }
    EXPECT_EQ(ann->Printed().front(), "Error: Refused DCC offer from eve: too many offers are waiting");
    // An answered dialog makes room again, in its bound and the nick's share.
    dialogs.waiting.erase(std::find_if(dialogs.waiting.begin(), dialogs.waiting.end(),
                                       [](const WaitingOffer& offer) { return offer.kind == DccOfferKind::Chat && offer.nick == "eve"; }));
    // One of eve's three chats is gone, which leaves four in all and two of hers. The new one fits
    // both bounds: the count is back at 3 and the refusals stay at 5.
    offer(eve, DccOfferKind::Chat);
    ASSERT_TRUE(seen({3, 2, 3, 2, 5}));
    Preferences.SetOnChatRequest(chats);
}

TEST_F(Hostile, ResumeAndAcceptMatchTheConnectionNotItsHostName)
{
    ASSERT_TRUE(WriteFileAt(Outgoing("r.bin"), RandomBytes(30000)));
    TDCCTransfer* send = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("r.bin"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(WriteFileAt(Incoming("r.bin"), "part"));
    ann->manager.ReceiveFile(ann->Connection(), "rob", true, 6666, htonl(INADDR_LOOPBACK), 1000, Incoming("r.bin"));
    TDCCTransfer* receive = ann->Last();
    ASSERT_EQ(receive->GetState(), DCC_RESUMING);

    // A second connection to the same host, as through a bouncer.
    LineRig sameHost(Settings("127.0.0.1", 0));
    // Host name, nick and port now all agree with the real transfers. Only the connection itself
    // differs, and that alone must keep the request from matching.
    sameHost.connection->Session().ServerHost = ann->Connection().Session().ServerHost;
    EXPECT_FALSE(ann->manager.SetResumePosition(*sameHost.connection, "rob", send->GetPort(), 100));
    // Returns nothing, so its refusal is read from the receive, which must still be waiting to
    // resume.
    ann->manager.ConnectByPort(*sameHost.connection, "rob", 6666);
    EXPECT_EQ(send->GetResume(), 0u);
    EXPECT_EQ(receive->GetState(), DCC_RESUMING);
    // The same request over the right connection is taken, which shows that the connection was the
    // reason for the refusal above.
    EXPECT_TRUE(ann->manager.SetResumePosition(ann->Connection(), "rob", send->GetPort(), 100));
}

TEST_F(Hostile, QuotedNamesWithBlanksAreReadAsOneWord)
{
    struct Case {
        const char* name;
        std::string word;   // the file-name word offered
        std::string saved;  // empty: refused
    };
    // Quotes must open and close around the whole word and hold a name. Anything else is refused,
    // not guessed at. Of a path inside the quotes only the last part is used, so the file stays in
    // the download folder.
    const Case cases[] = {
        {"quoted", "\"my file.txt\"", "my file.txt"},
        {"quoted without blanks", "\"plain.txt\"", "plain.txt"},
        {"unterminated", "\"my file.txt", ""},
        {"text after the quote", "\"my\"file.txt", ""},
        {"empty quotes", "\"\"", ""},
        {"a path inside the quotes", "\"../up one.txt\"", "up one.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = RandomBytes(5000);
        std::uint16_t port = 0;
        const int listener = rawpeer::Listen(port);
        PeerThread peer;
        // The peer runs only for offers that should be taken. For a refused one it would wait for
        // a connection that must never come.
        if (!c.saved.empty())
            peer.Start([&] {
                const int fd = rawpeer::Accept(listener);
                rawpeer::Send(fd, data);
                rawpeer::Read(fd, 1 << 20);
                close(fd);
            });
        Forget();
        const std::string offer = "DCC SEND " + c.word + " " + kLoopbackNumber + " " + std::to_string(port) + " 5000";
        Offer(rob, offer);
        if (c.saved.empty()) {
            EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: Refused DCC request from rob: " + offer});
            EXPECT_FALSE(Pending(listener));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return ann->Last() && IsFinalState(ann->Last()->GetState()); }));
            EXPECT_EQ(ann->Last()->GetState(), DCC_DONE);
            EXPECT_EQ(ann->Last()->GetFile(), Incoming(c.saved));
            EXPECT_TRUE(ReadFileAt(Incoming(c.saved)) == data);
            EXPECT_TRUE(peer.Wait());
        }
        close(listener);
    }

    // RESUME names the file in quotes too, and the ACCEPT keeps them.
    ASSERT_TRUE(WriteFileAt(Outgoing("my file.txt"), RandomBytes(30000)));
    TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "rob", Outgoing("my file.txt"));
    ASSERT_NE(t, nullptr);
    RunEventLoopFor(300);
    // In ann's own offer the blank becomes an underscore, yet rob asks for the file by its quoted
    // name with the blank. The request still finds the transfer on that port.
    ASSERT_TRUE(rob.WaitFor("DCC SEND my_file.txt", 5000));
    const std::string p = std::to_string(t->GetPort());
    Ctcp(rob, "DCC RESUME \"my file.txt\" " + p + " 100");
    RunEventLoopFor(300);
    const std::optional<std::string> accept = rob.WaitFor("ACCEPT", 1000);
    ASSERT_TRUE(accept);
    // The literal is split after \x01 because D and C are hexadecimal digits and would otherwise
    // be read as part of the escape.
    EXPECT_NE(accept->find("\x01" "DCC ACCEPT \"my file.txt\" " + p + " 100\x01"), std::string::npos);
    EXPECT_EQ(t->GetResume(), 100u);
}

TEST_F(Hostile, NegativeSizesOfOldClientsAreReadAsUnsigned32BitAndOthersRefused)
{
    struct Case {
        const char* word;
        std::optional<std::uint64_t> size;  // none: refused
    };
    // A negative size stands for itself plus 4294967296: -1073741824 gives 3221225472. The lowest
    // 32-bit value, -2147483648, is still read that way and one below it is refused. At the upper
    // end the largest signed 64-bit number is taken and the next one refused.
    const Case cases[] = {
        {"-1", 4294967295u},
        {"-1073741824", 3221225472u},
        {"-2147483648", 2147483648u},
        {"-2147483649", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"-", std::nullopt},
        {"9223372036854775807", 9223372036854775807u},
        {"9223372036854775808", std::nullopt},
    };
    Preferences.SetIfExists(1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string name = "big" + std::to_string(++n) + ".bin";
        std::uint16_t port = 0;
        const int listener = rawpeer::Listen(port);
        Forget();
        const std::size_t transfers = ann->manager.GetTransfers().size();
        const std::string offer = "DCC SEND " + name + " " + kLoopbackNumber + " " + std::to_string(port) + " " + c.word;
        Offer(rob, offer);
        // A refused offer leaves nothing behind but its line, which repeats the request as it was
        // sent: no transfer and no connection to the sender.
        if (!c.size) {
            EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: Refused DCC request from rob: " + offer});
            EXPECT_EQ(ann->manager.GetTransfers().size(), transfers);
            EXPECT_FALSE(Pending(listener));
            close(listener);
            continue;
        }
        ASSERT_EQ(ann->manager.GetTransfers().size(), transfers + 1);
        EXPECT_EQ(ann->Last()->GetFile(), Incoming(name));
        EXPECT_EQ(ann->Last()->GetSize(), *c.size);
        // Nobody accepts or sends on the listener, so the receive stays open with its size known.
        // It is cancelled before the listener closes.
        EXPECT_FALSE(IsFinalState(ann->Last()->GetState()));
        ann->manager.Cancel(*ann->Last());
        close(listener);
    }
}

TEST_F(Hostile, APathIsHeldWhateverItsSpelling)
{
    // A second name for the download folder.
    const std::string alias = files.Path() + "/alias";
    // Through this link the same file has two paths that differ as text, and the doubled slash and
    // the /./ below add more. Comparing strings alone would let a second transfer open a file in
    // use.
    ASSERT_EQ(symlink(downloads.Path().c_str(), alias.c_str()), 0);
    const std::string spellings[] = {
        alias + "/held.bin",
        downloads.Path() + "/./held.bin",
        alias + "/./held.bin",
        downloads.Path() + "//held.bin",
    };
    struct Case {
        const char* name;
        bool created;  // the held file exists on the disk
    };
    for (const Case& c : {Case{"an existing file", true}, Case{"a file not made yet", false}}) {
        SCOPED_TRACE(c.name);
        // Ends the hold of the round before, and the next line removes the file. In the first
        // round there is no file yet, so the result of unlink does not matter.
        ann->manager.Clear();
        unlink(Incoming("held.bin").c_str());
        if (c.created) {
            ASSERT_TRUE(WriteFileAt(Incoming("held.bin"), "part"));
        }
        // A receive that has not ended holds its path.
        TDCCTransfer& live = ann->manager.Add(std::make_unique<TDCCTransfer>(
            ann->manager, ann->Connection().Session().ServerHost, "rob", Incoming("held.bin")));
        // Only tied to the connection and never started, so the receive has no socket and does not
        // end by itself while the spellings are tried.
        live.SetConnection(ann->Connection());
        for (const std::string& spelling : spellings) {
            SCOPED_TRACE(spelling);
            // Must also be true in the round without a file, where there is nothing on the disk to
            // compare and the match has to come from the folder and the name.
            EXPECT_TRUE(ann->manager.HoldsPath(spelling));
            Forget();
            ann->manager.ReceiveFile(ann->Connection(), "eve", false, 5555, htonl(INADDR_LOOPBACK), 1000, spelling);
            EXPECT_EQ(ann->Last()->GetState(), DCC_ERROR);
            // The reason gives the path as the caller spelled it, not in a resolved form.
            EXPECT_EQ(ann->Last()->GetReason(), "\"" + spelling + "\" is in use by another transfer");
            if (c.created) {
                // Nor is it sent while it is written.
                TDCCTransfer* send = ann->manager.SendFile(ann->Connection(), "eve", spelling);
                ASSERT_NE(send, nullptr);
                EXPECT_EQ(send->GetReason(), "\"" + spelling + "\" is in use by another transfer");
            }
        }
        // The counterpart: another name in the same folder is free, so the check does not simply
        // hold the whole folder.
        EXPECT_FALSE(ann->manager.HoldsPath(Incoming("other.bin")));
        // The refused receives must neither create the missing file nor remove or change the one
        // that was there.
        EXPECT_EQ(Exists(Incoming("held.bin")), c.created);
        if (c.created) {
            EXPECT_EQ(ReadFileAt(Incoming("held.bin")), "part");
        }
    }
}

}  // namespace
