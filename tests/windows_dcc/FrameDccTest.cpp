// The frame builds the video-chat bridge before any window asks for it and
// runs the DCC engine from its creation to its destruction.
#include "tests/windows_dcc/DCCWindowsTestSupport.h"

#include "session/Lumiko.h"

namespace {

TEST(FrameDcc, TheBridgeAndTheEngineLiveWithTheFrame)
{
    TempHome home;
    SilentQueries queries;
    for (const bool withLibrary : {false, true}) {
        SCOPED_TRACE(withLibrary);
        MainWinSetup setup = QuietSetup(&queries);
        setup.lumikoLibrary = withLibrary ? LUMIKO_STANDIN : "/nonexistent/libLumikoAPI.so";
        {
            TMainWin frame(std::move(setup));
            EXPECT_EQ(Lumiko::Instance().IsAvailable(), withLibrary);
            ASSERT_NE(DCCMgr(), nullptr);
            // Its socket must go before the dispatcher.
            TDCCTransfer& transfer =
                DCCMgr()->Add(std::make_unique<TDCCTransfer>(*DCCMgr(), "irc.test", "bob", "/nonexistent"));
            EXPECT_TRUE(transfer.HasSocket());
        }
        EXPECT_EQ(DCCMgr(), nullptr);
        EXPECT_FALSE(Lumiko::Instance().IsAvailable());
    }
}

}  // namespace
