#include "tests/windows/ConversationTestSupport.h"
#include "windows/frame/WindowBar.h"

#include <QCoreApplication>

namespace {

class WindowButtonLife : public ConversationFixture {};

// However a window goes, its button leaves the bar and is freed; stepping
// through the bar meets only windows that are there.
TEST_F(WindowButtonLife, ButtonsGoWithTheirWindows)
{
    TServerWin* other = frame.OpenServerWindow(ServerSettings("other.example"));
    other->Connection().EditSession().Nick = "me";
    other->Connection().EditSession().Flags.Set(SESSION_REGISTERED);
    other->Connection().HandleLine(":carol!u@c.host PRIVMSG me :hi");
    other->Connection().HandleLine(":dave!u@d.host PRIVMSG me :hi");
    other->Connection().HandleLine(":me!me@my.host JOIN #b");
    TChanWin* chan = Join("#a", "me bob");
    ASSERT_TRUE(chan);
    TWindowBar* bar = frame.TaskBar();
    const auto freedAndCounted = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bar->findChildren<MySpeedButton*>().size(), bar->Buttons().size());
        return bar->Buttons().size();
    };
    EXPECT_EQ(freedAndCounted(), 6u);  // two servers, two queries, two channels

    chan->parentWidget()->close();
    EXPECT_EQ(freedAndCounted(), 5u);
    // The server window holding the two queries and a channel.
    other->parentWidget()->close();
    EXPECT_EQ(freedAndCounted(), 1u);
    for (const MySpeedButton* button : bar->Buttons())
        EXPECT_EQ(button->Window(), server);

    Activate(server);
    frame.CycleWindows(false);
    EXPECT_EQ(frame.ActiveChild(), server);
    EXPECT_TRUE(server->WindowButton()->isChecked());
}

}  // namespace
