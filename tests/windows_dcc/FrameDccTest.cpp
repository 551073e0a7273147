// The frame builds the video-chat bridge before any window asks for it and
// runs the transfer manager from its creation to its destruction.
#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/windows_dcc/DCCWindowsTestSupport.h"

#include "session/SendQueue.h"
#include "session/seams/Lumiko.h"
#include "windows/dcc/ChatOfferWin.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Runs the frame's whole life twice, first with a library path that does not exist and then with a
// loadable one. Bridge and engine are process-wide, so the second pass also shows that the first
// left nothing behind.
TEST(FrameDcc, TheBridgeAndTheEngineLiveWithTheFrame)
{
    TempHome home;
    SilentQueries queries;
    for (const bool withLibrary : {false, true}) {
        SCOPED_TRACE(withLibrary);
        MainWinSetup setup = QuietSetup(&queries);
        setup.lumikoLibrary = withLibrary ? LUMIKO_STANDIN : "/nonexistent/libLumikoAPI.so";
        {
            // The frame sits in an inner block so that the checks after it see the state its
            // destructor leaves.
            TMainWin frame(std::move(setup));
            EXPECT_EQ(Lumiko::Instance().IsAvailable(), withLibrary);
            ASSERT_NE(DCCMgr(), nullptr);
            // Its socket must go before the dispatcher.
            TDCCTransfer& transfer =
                DCCMgr()->Add(std::make_unique<TDCCTransfer>(*DCCMgr(), "irc.test", "bob", "/nonexistent"));
            // Resuming gives the transfer a socket, so the frame is destroyed with one still open.
            transfer.SetResuming(0x0100007F, 5000, 100, 10);
            EXPECT_TRUE(transfer.HasSocket());
        }
        EXPECT_EQ(DCCMgr(), nullptr);
        EXPECT_FALSE(Lumiko::Instance().IsAvailable());
    }
}

TEST_F(DccWindowsFixture, AVideoChatRequestToAskAboutIsAnsweredFromItsDialog)
{
    Preferences.SetOnLumikoRequest(1);
    TServerWin* server = frame.OpenServerWindow(ServerSettings("irc.test"));
    ServerConnection& connection = server->Link();
    // Drops whatever opening the window queued, so that the later comparisons see the answer
    // alone.
    connection.ClearSendQueue();
    Lumiko::Instance().HandleCtcp(connection, HostMask("bob!b@bob.host"), "R");
    auto* dialog = server->findChild<TDCCChatOfferWin*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Lumiko request");
    EXPECT_TRUE(connection.Queue().Lines().empty()) << "nothing is answered before the user says so";
    dialog->OkButton()->click();
    EXPECT_EQ(connection.Queue().Lines(),
              std::vector<std::string>{"PRIVMSG bob :\x01LUMIKO A\x01"});
}

TEST_F(DccWindowsFixture, AnAutoAcceptedOfferOpensTheTransfersWindow)
{
    // With 0 the offer is taken without a question: the transfer is in the engine as soon as the
    // line is handled.
    Preferences.SetOnSendRequest(0);
    Preferences.SetDownloadsDir(files.Path());
    TServerWin* server = frame.OpenServerWindow(ServerSettings("irc.test"));
    ASSERT_EQ(TDCCMgrWin::Instance(), nullptr);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // D and C are hex digits.
    server->Link().HandleLine(":bob!b@bob.host PRIVMSG me :\x01" "DCC SEND auto.bin 2130706433 5555 100\x01");
    ASSERT_EQ(Engine().GetTransfers().size(), 1U);
    // The offer carries a bare name; the downloads folder is put in front of it.
    EXPECT_EQ(Engine().GetTransfers().front()->GetFile(), Path("auto.bin"));
    ASSERT_NE(TDCCMgrWin::Instance(), nullptr);
    EXPECT_EQ(TDCCMgrWin::Instance()->List()->model()->rowCount(), 1);
}

}  // namespace
