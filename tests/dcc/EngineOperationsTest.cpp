// Ending transfers, with and without their server window, the menu
// operations with their enabling rules, and the texts of a row.
#include "tests/dcc/DccTestSupport.h"

#include "dcc/TransferManager.h"
#include "session/SendQueue.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace {

// Every test starts with ann signed on to a local server and a 3000-byte file to send. Waiting and
// FailedReceive add transfers to ann's manager, which owns them, so the references they return end
// when the manager drops the transfer.
struct Operations : testing::Test, DccWorld {
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        ann = std::make_unique<EngineClient>(server, "ann", router);
        ASSERT_TRUE(ann->irc.registered);
        ASSERT_TRUE(WriteFileAt(Outgoing(), RandomBytes(3000)));
    }
    std::string Outgoing() const { return files.Path() + "/out.bin"; }
    // A send waiting for its peer.
    TDCCTransfer& Waiting()
    {
        TDCCTransfer* t = ann->manager.SendFile(ann->Connection(), "nobody", Outgoing());
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // A receive that could not connect, into an existing file.
    TDCCTransfer& FailedReceive(const std::string& path)
    {
        std::uint16_t port = 0;
        // Listen fills in a port number, and closing its socket at once leaves that port with
        // nobody listening. The connect to it on the loopback address is then refused, which is
        // how the receive gets to DCC_ERROR.
        close(rawpeer::Listen(port));
        WriteFileAt(path, "partial");
        ann->manager.ReceiveFile(ann->Connection(), "rob", false, port, htonl(INADDR_LOOPBACK), 100, path);
        TDCCTransfer& t = *ann->Last();
        EXPECT_TRUE(WaitUntil([&] { return t.GetState() == DCC_ERROR; }));
        return t;
    }
    void Forget()
    {
        // Drops the printed lines, script events and sounds of the setup so that later
        // expectations see only what the tested call caused. The transfers themselves stay.
        ann->irc.Forget();
        scripts.fired.clear();
        sounds.played.clear();
    }
    std::vector<int> Events() const
    {
        std::vector<int> ids;
        for (const ScriptEventStub::Fired& f : scripts.fired)
            ids.push_back(f.id);
        return ids;
    }

};

TEST_F(Operations, EndingATransferOnceAndAgainWithAndWithoutItsServerWindow)
{
    const std::string send = "DCC send of \"" + Outgoing() + "\" to nobody";
    // One way of ending a waiting send, with all that may be noticed of it: the final state,
    // printed lines, sounds and script events. windowGone takes the server window away while act
    // runs.
    struct Case {
        const char* name;
        bool windowGone;
        std::function<void(TDCCTransfer&)> act;
        DCCTransferState state;
        std::vector<std::string> printed;
        std::vector<std::string> played;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"cancel", false, [](TDCCTransfer& t) { t.Finish(true); }, DCC_DONE, {"DCC: " + send + " aborted."}, {}, {}},
        {"finish twice", false,
         [](TDCCTransfer& t) {
             // The first call does all the reporting: the complete line with 0 cps, as no byte was
             // sent, then sound7 and SE_FILESENT. The second finds the transfer done and must add
             // nothing, not even an aborted line.
             t.Finish(false);
             t.Finish(true);
         },
         DCC_DONE, {"DCC: " + send + " complete (0 cps)"}, {"sound7"}, {SE_FILESENT}},
        {"fail, then cancel", false,
         [](TDCCTransfer& t) {
             // A failed transfer can still be cancelled: it moves from DCC_ERROR to DCC_DONE and
             // prints the aborted line, but the sound and the event stay those of the failure
             // alone.
             t.Fail("x");
             t.Finish(true);
         },
         DCC_DONE, {"Error: " + send + " failed: x", "DCC: " + send + " aborted."}, {"sound6"}, {SE_SENDFAIL}},
        {"finish without the window", true, [](TDCCTransfer& t) { t.Finish(false); }, DCC_DONE, {}, {}, {}},
        {"fail without the window", true, [](TDCCTransfer& t) { t.Fail("x"); }, DCC_ERROR, {}, {"sound6"},
         {SE_SENDFAIL}},
        {"resend without the window", true,
         [](TDCCTransfer& t) {
             // Offering again needs the server window. Without it Offer returns false and the
             // transfer goes from DCC_DONE to DCC_ERROR, with no line, sound or event.
             t.Finish(true);
             EXPECT_FALSE(t.Offer());
         },
         DCC_ERROR, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDCCTransfer& t = Waiting();
        Forget();
        // The window is missing only during the act. It comes back before the checks, because the
        // next round's Waiting starts a new send over the same connection.
        ann->connected = !c.windowGone;
        c.act(t);
        ann->connected = true;
        EXPECT_EQ(t.GetState(), c.state);
        EXPECT_FALSE(t.HasSocket());
        EXPECT_EQ(ann->Printed(), c.printed);
        EXPECT_EQ(sounds.played, c.played);
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(Operations, AFailedReceiveThatIsCancelledLeavesTheFileItNeverWroteUntagged)
{
    const std::string path = downloads.Path() + "/partial.bin";
    TDCCTransfer& t = FailedReceive(path);
    EXPECT_EQ(t.GetReason(), "cannot connect!");
    char value[64];
    // A negative result means that the comment attribute cannot be read. It is checked before and
    // after Finish, so neither the failed connect nor the cancel may tag a file that got no byte
    // from this transfer.
    EXPECT_LT(getxattr(path.c_str(), "user.xdg.comment", value, sizeof value), 0);
    Forget();
    t.Finish(true);
    EXPECT_EQ(ann->Printed(), std::vector<std::string>{"DCC: DCC receive of \"" + path + "\" from rob aborted."});
    EXPECT_LT(getxattr(path.c_str(), "user.xdg.comment", value, sizeof value), 0);
    EXPECT_EQ(ReadFileAt(path), "partial");
}

TEST_F(Operations, MenuOperationsActOnlyWhereTheirRuleAllows)
{
    RecordingRows rows;
    ann->manager.SetView(&rows);
    TDCCTransfer& waiting = Waiting();
    const std::string donePath = downloads.Path() + "/done.bin";
    TDCCTransfer& failed = FailedReceive(downloads.Path() + "/failed.bin");
    TDCCTransfer& done = FailedReceive(donePath);
    // Finishing the second failed receive turns it into DCC_DONE, so the manager now holds one
    // waiting, one failed and one done transfer for the rules below.
    done.Finish(true);
    ASSERT_EQ(waiting.GetState(), DCC_WAITING);

    struct Rule {
        TDCCTransfer* transfer;
        bool cancel, resend, remove;
    };
    // A waiting transfer can only be cancelled; a failed or done one can be resent or have its
    // file deleted. CanDelete is asked of the manager, not the class, as its answer also depends
    // on the other transfers.
    for (const Rule& r : {Rule{&waiting, true, false, false}, Rule{&failed, false, true, true}, Rule{&done, false, true, true}}) {
        EXPECT_EQ(TDCCMgr::CanCancel(*r.transfer), r.cancel) << r.transfer->StatusText();
        EXPECT_EQ(TDCCMgr::CanResend(*r.transfer), r.resend) << r.transfer->StatusText();
        EXPECT_EQ(ann->manager.CanDelete(*r.transfer), r.remove) << r.transfer->StatusText();
    }

    // Refused: nothing changes.
    const std::uint16_t port = waiting.GetPort();
    EXPECT_FALSE(ann->manager.Resend(waiting));
    EXPECT_EQ(waiting.GetPort(), port);
    ann->manager.DeleteFile(waiting);
    EXPECT_TRUE(Exists(Outgoing()));
    ann->manager.Cancel(done);
    EXPECT_EQ(done.GetState(), DCC_DONE);
    EXPECT_EQ(ann->manager.GetTransfers().size(), 3u);

    // Three transfers are left here. DeleteFile takes the done one with its file and reports one
    // removed row; TidyUp then takes the failed one but leaves its file on the disk, so only the
    // waiting send remains.
    rows.calls.clear();
    ann->manager.DeleteFile(done);
    EXPECT_FALSE(Exists(donePath));
    EXPECT_EQ(rows.calls, std::vector<std::string>{"removed rob"});
    ann->manager.TidyUp();
    ASSERT_EQ(ann->manager.GetTransfers().size(), 1u);
    EXPECT_EQ(ann->manager.GetTransfers()[0].get(), &waiting);
    EXPECT_TRUE(Exists(downloads.Path() + "/failed.bin"));
    // The rows object ends with this function while the manager lives on in the fixture, so the
    // view is unbound first.
    ann->manager.SetView(nullptr);
}

TEST_F(Operations, DeleteFileLeavesAFileALiveTransferStillHolds)
{
    // A receive failed part-way; the same file is being resumed by another.
    const std::string path = downloads.Path() + "/again.bin";
    TDCCTransfer& failed = FailedReceive(path);
    // Asking to resume keeps the receive in DCC_RESUMING until the peer accepts, so nothing needs
    // to listen on port 5555. The 7 bytes of "partial" are fewer than the offered 100, which
    // leaves something to resume.
    ann->manager.ReceiveFile(ann->Connection(), "rob", true, 5555, htonl(INADDR_LOOPBACK), 100, path);
    TDCCTransfer& live = *ann->Last();
    ASSERT_EQ(live.GetState(), DCC_RESUMING);
    EXPECT_FALSE(ann->manager.CanDelete(failed));
    Forget();
    ann->manager.DeleteFile(failed);
    EXPECT_EQ(ReadFileAt(path), "partial");
    EXPECT_TRUE(ann->manager.Contains(&failed));
    EXPECT_EQ(ann->Printed(), std::vector<std::string>{"Error: Cannot delete \"" + path + "\": a transfer is using it"});

    // Cancelling the live receive gives up its hold on the path, and the same DeleteFile that was
    // refused above now removes both the file and the failed transfer.
    ann->manager.Cancel(live);
    EXPECT_TRUE(ann->manager.CanDelete(failed));
    ann->manager.DeleteFile(failed);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(ann->manager.Contains(&failed));
}

TEST_F(Operations, RowTextsFollowTheLocaleWithoutGroupSeparators)
{
    struct Case {
        const char* locale;
        std::uint64_t size, position;
        const char* sizeText;
        const char* progress;
    };
    // Sizes are grouped as the locale does it, and progress is position over size with one
    // decimal: 1 of 3 gives 33.3%. A size of 0 must give 0,0% instead of dividing by zero.
    const Case cases[] = {
        {"en_US", 2000000, 1000000, "2,000,000", "50.0%"},
        {"de_DE", 2000000, 1000000, "2.000.000", "50,0%"},
        {"de_DE", 0, 0, "0", "0,0%"},
        {"en_US", 3, 1, "3", "33.3%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        TDCCTransfer t(ann->manager, "127.0.0.1", "rob", "");
        t.SetResuming(htonl(INADDR_LOOPBACK), 5000, c.size, c.position);
        EXPECT_EQ(t.StatusText(), "resuming");
        EXPECT_EQ(t.SizeText(), c.sizeText);
        EXPECT_EQ(t.ProgressText(), c.progress);
        EXPECT_EQ(t.SpeedText(), "0 cps");
    }
    // The default locale belongs to the whole process, so it is set to C again for the tests that
    // run after this one.
    QLocale::setDefault(QLocale::c());
}

}  // namespace

namespace {

TEST(EngineWithoutServer, AnOfferWithoutALocalAddressFails)
{
    TempDir files(BuildTreeScratch());
    DccPrefs prefs(files.Path());
    const std::string path = files.Path() + "/f.bin";
    ASSERT_TRUE(WriteFileAt(path, "bytes"));
    // A connection that never connected has no local address to offer.
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 1));
    // The lookup hands out the connection for any server name, so the send finds its window and
    // fails only for lack of a local address. No line may be queued then, and the window shows the
    // reason.
    TDCCMgr manager(DCCServices{&rig.dispatcher, [&](std::string_view) { return &connection; }, {}, 200});
    TDCCTransfer* t = manager.SendFile(connection, "bob", path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetState(), DCC_ERROR);
    EXPECT_EQ(t->GetReason(), "cannot read the local address");
    EXPECT_TRUE(connection.Queue().Lines().empty());
    EXPECT_EQ(rig.sink.Texts(), std::vector<std::string>{"DCC send of \"" + path + "\" to bob failed: cannot read the local address"});
}

TEST(EngineWithoutServer, StoppingTheEngineClosesEverythingBeforeTheDispatcherGoes)
{
    TempDir files(BuildTreeScratch());
    DccPrefs prefs(files.Path());
    // Held by pointer so that the test chooses when the dispatcher ends: after the engine has been
    // stopped and its sockets are seen closed.
    auto dispatcher = std::make_unique<IODispatcher>();
    EXPECT_EQ(DCCServices{}.refreshMs, 200);
    TDCCMgr& manager = StartTransferManager(DCCServices{dispatcher.get(), {}, {}, 200});
    EXPECT_EQ(DCCMgr(), &manager);
    EXPECT_EQ(InstalledDccOffers(), &manager);
    // A receive with its socket connecting and one with its file open.
    std::uint16_t port = 0;
    const int listener = rawpeer::Listen(port);
    manager.Add(std::make_unique<TDCCTransfer>(manager, "irc.example", "bob", files.Path() + "/a"))
        .Connect(htonl(INADDR_LOOPBACK), port, 100);
    ASSERT_TRUE(WaitUntil([&] { return manager.GetTransfers()[0]->GetState() == DCC_RECEIVING; }));
    const int peer = rawpeer::Accept(listener);
    StopTransferManager();
    // Stopping twice must do no harm: the second call finds no engine, and both global accessors
    // then return null.
    StopTransferManager();
    EXPECT_EQ(DCCMgr(), nullptr);
    EXPECT_EQ(InstalledDccOffers(), nullptr);
    // The connection is closed with the engine, not with the dispatcher.
    EXPECT_EQ(rawpeer::Read(peer, 1, 2000), "");
    // An empty read could also mean that nothing came in time. A socket that is readable without
    // waiting and yet gave no byte has reached its end, so the other side did close.
    EXPECT_TRUE(rawpeer::WaitFor(peer, POLLIN, 0));
    dispatcher.reset();
    close(peer);
    close(listener);
}

}  // namespace
