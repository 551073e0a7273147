// Two engines in one process, each on its own connection to the test
// ngircd, moving files to each other over loopback.
#include "tests/dcc/DccTestSupport.h"

#include "settings/VersionInfo.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace {

std::string Attribute(const std::string& path, const char* name)
{
    char value[256];
    const ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(length));
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Both engines live on the test thread and share one event loop, so a single wait moves the sender
// and the receiver together and no peer thread is needed. The recorded script events and sounds
// are shared too: one transfer leaves both the sender's and the receiver's entries there.
struct TwoEngines : testing::Test, DccWorld {
    void SetUp() override
    {
        // The server must be up before the clients are built, because they are expected to be
        // registered with it as soon as they exist.
        ASSERT_TRUE(server.Start());
        ann = std::make_unique<EngineClient>(server, "ann", router);
        bob = std::make_unique<EngineClient>(server, "bob", router);
        ASSERT_TRUE(ann->irc.registered && bob->irc.registered);
    }
    std::string Outgoing(const std::string& name) const { return files.Path() + "/" + name; }
    std::string Incoming(const std::string& name) const { return downloads.Path() + "/" + name; }

    std::unique_ptr<EngineClient> bob;
};

TEST_F(TwoEngines, FilesArriveWholeFromTheStartOrResumed)
{
    constexpr off_t kGiB = off_t{1} << 30;
    constexpr off_t kMiB = off_t{1} << 20;
    struct Case {
        const char* name;
        std::string fileName;
        std::string offeredName;
        off_t size;
        off_t partial;  // the receiver's file before the offer; 0 for none
        bool sparse;    // only [partial, size) holds data
    };
    // The last case resumes at 4 GiB - 1 MiB and moves 3 MiB. A 32-bit acknowledgement wraps to 0
    // after the first of them and ends at 2 MiB, while both ends must still count the full size.
    const Case cases[] = {
        {"plain", "plain.bin", "plain.bin", 300000, 0, false},
        {"resumed", "half.bin", "half.bin", 300000, 100000, false},
        {"blanks offered as underscores", "my file.txt", "my_file.txt", 40000, 0, false},
        {"resumed across the 4 GiB acknowledgement wrap", "big.bin", "big.bin", 4 * kGiB + 2 * kMiB,
         4 * kGiB - kMiB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Outgoing(c.fileName);
        const std::string target = Incoming(c.offeredName);
        const std::string data = RandomBytes(static_cast<std::size_t>(c.size - (c.sparse ? c.partial : 0)));
        if (c.sparse) {
            // The source gets its full length as a hole, then random data from the resume position
            // on. The target is a hole of the resumed length, so both beginnings read as zeros
            // without 4 GiB being written.
            ASSERT_TRUE(MakeSparse(source, c.size));
            ASSERT_TRUE(WriteFileAt(source, data, c.partial, false));
            ASSERT_TRUE(MakeSparse(target, c.partial));
        } else {
            ASSERT_TRUE(WriteFileAt(source, data));
            if (c.partial) {
                // The partial file is a true beginning of the source, so the resumed result can be
                // compared from the first byte.
                ASSERT_TRUE(WriteFileAt(target, data.substr(0, static_cast<std::size_t>(c.partial))));
            }
        }
        scripts.fired.clear();
        sounds.played.clear();
        ann->irc.Forget();
        bob->irc.Forget();

        // Transfers pile up from case to case. Waiting for one more than before keeps the finished
        // ones from satisfying the wait.
        const std::size_t before = bob->manager.GetTransfers().size();
        ASSERT_NE(ann->manager.SendFile(ann->Connection(), "bob", source), nullptr);
        ASSERT_TRUE(bob->WaitFinal(before + 1, 60000));
        // The receiver can finish first; the sender is done only when it has handled the end of
        // the transfer itself.
        ASSERT_TRUE(ann->WaitFinal(ann->manager.GetTransfers().size()));
        TDCCTransfer& sent = *ann->Last();
        TDCCTransfer& received = *bob->Last();
        EXPECT_EQ(received.GetState(), DCC_DONE) << received.GetReason();
        EXPECT_EQ(sent.GetState(), DCC_DONE) << sent.GetReason();
        EXPECT_EQ(received.GetFile(), target);
        EXPECT_EQ(received.GetDone(), static_cast<std::uint64_t>(c.size));
        EXPECT_EQ(sent.GetDone(), static_cast<std::uint64_t>(c.size));
        EXPECT_EQ(sent.GetResume(), static_cast<std::uint64_t>(c.partial));
        EXPECT_EQ(received.GetResume(), static_cast<std::uint64_t>(c.partial));

        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, c.size);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        // For the sparse files only the moved part is compared, which spares reading 4 GiB of
        // zeros twice.
        const off_t from = c.sparse ? c.partial : 0;
        EXPECT_TRUE(ReadFileAt(target, from) == ReadFileAt(source, from)) << "contents differ";

        EXPECT_TRUE(Contains(ann->Printed(), "DCC: Offering \"" + c.offeredName + "\" to bob"));
        // The sender's speed is expected in both completion lines, so the two ends must arrive at
        // the same figure.
        const std::string moved = sent.SpeedText();
        EXPECT_TRUE(Contains(ann->Printed(), "DCC: DCC send of \"" + source + "\" to bob complete (" + moved + ")"));
        EXPECT_TRUE(Contains(bob->Printed(), "DCC: DCC receive of \"" + target + "\" from ann complete (" + moved + ")"));
        EXPECT_EQ(Attribute(target, "user.xdg.comment"), "Received from ann on 127.0.0.1");
        EXPECT_EQ(Attribute(target, "user.xdg.publisher"), TheVersionInfo().GetProductName());
        EXPECT_EQ(scripts.TextsOf(SE_FILESENT).size(), 1u);
        EXPECT_EQ(scripts.TextsOf(SE_FILERCVD).size(), 1u);
        EXPECT_TRUE(Contains(sounds.played, "sound7"));
        EXPECT_TRUE(Contains(sounds.played, "sound8"));
        unlink(source.c_str());
        unlink(target.c_str());
    }
}

TEST_F(TwoEngines, AnEmptyMissingOrNonRegularFileIsNotOffered)
{
    ASSERT_TRUE(WriteFileAt(Outgoing("empty"), ""));
    ASSERT_EQ(mkdir(Outgoing("folder").c_str(), 0755), 0);
    for (const std::string& path : {Outgoing("empty"), Outgoing("missing"), Outgoing("folder")}) {
        SCOPED_TRACE(path);
        ann->irc.Forget();
        scripts.fired.clear();
        // These failures still return a transfer, already in its error state, unlike the null
        // result when no port can be had.
        TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "bob", path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetState(), DCC_ERROR);
        EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: DCC send of \"" + path
                                                           + "\" to bob failed: file is either empty or not accessible "
                                                             "or a socket couldn't be created"});
        EXPECT_EQ(scripts.TextsOf(SE_SENDFAIL).size(), 1u);
    }
    // Gives a wrongly sent offer time to reach bob; without it the check below would prove little.
    RunEventLoopFor(300);
    EXPECT_TRUE(bob->manager.GetTransfers().empty());
}

TEST_F(TwoEngines, TheListeningPortIsTheFirstFreeOneOfTheRange)
{
    // Three free ports in a row, the first one then taken.
    std::uint16_t base = 0;
    for (int attempt = 0; attempt < 50 && !base; ++attempt) {
        const auto first = static_cast<std::uint16_t>(FreeLoopbackPort());
        TcpSocket probes[3];
        // The bound of 65000 keeps first + 2 a valid port. The probes go out of scope after each
        // attempt, before the same ports are bound again below; base stays 0 if no attempt finds
        // three in a row.
        if (first < 65000 && probes[0].Bind(first) && probes[1].Bind(first + 1) && probes[2].Bind(first + 2))
            base = first;
    }
    ASSERT_NE(base, 0);
    ASSERT_TRUE(WriteFileAt(Outgoing("ranged"), "some bytes"));
    Preferences.SetDCCBindRange(true);
    Preferences.SetPortRangeFrom(base);
    Preferences.SetPortRangeTo(base + 2u);
    TcpSocket taken[3];
    ASSERT_TRUE(taken[0].Bind(base));
    // Listening matters as well: on Linux two sockets with address reuse set may share a bound
    // port as long as neither listens.
    ASSERT_TRUE(taken[0].Listen(1));

    TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "nobody", Outgoing("ranged"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPort(), base + 1);
    EXPECT_EQ(t->GetState(), DCC_WAITING);
    // The waiting send holds base + 1, which the loop below has to bind itself.
    ann->manager.Cancel(*t);

    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(taken[i].Bind(static_cast<std::uint16_t>(base + i)));
        ASSERT_TRUE(taken[i].Listen(1));
    }
    ann->irc.Forget();
    // With all three ports taken there is nothing to listen on, so no transfer is returned and two
    // error lines are printed.
    EXPECT_EQ(ann->manager.SendFile(ann->Connection(), "nobody", Outgoing("ranged")), nullptr);
    EXPECT_EQ(ann->Printed(),
              (std::vector<std::string>{"Error: DCC send of \"" + Outgoing("ranged")
                                            + "\" to nobody failed: file is either empty or not accessible or a "
                                              "socket couldn't be created",
                                        "Error: DCC send error: cannot setup the socket!"}));
}

TEST_F(TwoEngines, AResendOffersTheFileAsItIsNow)
{
    // A receive that failed part-way; its file then grew.
    const std::string path = Incoming("again.bin");
    ASSERT_TRUE(WriteFileAt(path, RandomBytes(5000)));
    // The offer says 9000 bytes, but the connect to port 1 is expected to fail and leave the 5000
    // on disk.
    bob->manager.ReceiveFile(bob->Connection(), "ann", false, 1, htonl(INADDR_LOOPBACK), 9000, path);
    ASSERT_TRUE(bob->WaitFinal());
    ASSERT_EQ(bob->Last()->GetState(), DCC_ERROR);
    ASSERT_TRUE(WriteFileAt(path, RandomBytes(7000)));
    Preferences.SetOnSendRequest(1);  // ask: the offer reaches the dialog seam
    // Resending a failed receive turns it round: bob now offers the file to ann. The size is read
    // afresh, 7000, and is neither the old 5000 nor the 9000 once offered.
    ASSERT_TRUE(bob->manager.Resend(*bob->Last()));
    EXPECT_TRUE(bob->Last()->IsSending());
    EXPECT_EQ(bob->Last()->GetSize(), 7000u);
    EXPECT_TRUE(WaitUntil([&] { return Contains(router.offers, "again.bin 7000"); }));
}

TEST_F(TwoEngines, CallbacksNeverNestWhileALargeFileMoves)
{
    const std::string source = Outgoing("deep.bin");
    ASSERT_TRUE(WriteFileAt(source, RandomBytes(64u << 20, 7)));
    // The depth is counted for the class as a whole, so both engines add to it and earlier tests
    // must be cleared out.
    TDCCTransfer::ResetCallbackDepth();
    ASSERT_NE(ann->manager.SendFile(ann->Connection(), "bob", source), nullptr);
    ASSERT_TRUE(ann->WaitFinal(1, 120000));
    ASSERT_TRUE(bob->WaitFinal(1, 120000));
    EXPECT_EQ(bob->Last()->GetState(), DCC_DONE);
    // Shows that callbacks were counted at all; otherwise the upper limit would hold trivially.
    // That limit allows one callback inside another but nothing deeper, however many blocks the 64
    // MiB take.
    EXPECT_GE(TDCCTransfer::PeakCallbackDepth(), 1);
    EXPECT_LE(TDCCTransfer::PeakCallbackDepth(), 2);
}

TEST_F(TwoEngines, ABoundViewSeesEveryStateChangeAndNoProgressBeforeItsInterval)
{
    // A refresh interval that never passes during the test.
    TDCCMgr quiet(DCCServices{&bob->irc.rig.dispatcher, [&](std::string_view) { return &bob->Connection(); },
                              [] { return std::time_t{1000}; }, 3600 * 1000});
    // Sends bob's incoming offers to this manager in place of his own, so the view bound to it
    // sees the transfer.
    router.Route(bob->Connection(), quiet);
    RecordingRows rows;
    quiet.SetView(&rows);
    const std::string source = Outgoing("viewed.bin");
    ASSERT_TRUE(WriteFileAt(source, RandomBytes(200000)));
    ASSERT_NE(ann->manager.SendFile(ann->Connection(), "bob", source), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !quiet.GetTransfers().empty() && IsFinalState(quiet.GetTransfers()[0]->GetState()); }));
    // The byte count jumps from 0 to 200000: state changes are shown at once, while progress in
    // between waits for the interval.
    EXPECT_EQ(rows.calls, (std::vector<std::string>{"cleared", "added ann", "changed ann connecting 0",
                                                    "changed ann receiving 0", "changed ann done 200000"}));

    // Unbound and bound again: one row per transfer, oldest first.
    quiet.SetView(nullptr);
    // Started while no view is bound, so it can reach the next view only through the rows replayed
    // on binding.
    quiet.ReceiveFile(bob->Connection(), "cy", false, 1, htonl(INADDR_LOOPBACK), 10, Incoming("c"));
    RecordingRows again;
    quiet.SetView(&again);
    EXPECT_EQ(again.calls, (std::vector<std::string>{"cleared", "added ann", "added cy"}));
    // The view was declared after the manager and is destroyed before it, so it is unbound first.
    quiet.SetView(nullptr);
}

}  // namespace
