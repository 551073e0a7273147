// Once the display is gone, any request Xlib sends ends the process, and a
// window title is one: a maximised child whose buttons sit in the menu bar
// resets the frame's as it goes. The close for a lost display keeps it from
// the native window.
#include "tests/windows/ConversationTestSupport.h"

#include <QMdiSubWindow>
#include <QMenuBar>
#include <QWindow>

namespace {

using LostDisplayClose = ConversationFixture;

TEST_F(LostDisplayClose, AMaximisedChildGoingSetsNoNativeTitle)
{
    TChanWin* channel = Join("#a", "me bob");
    ASSERT_NE(channel, nullptr);
    channel->parentWidget()->showMaximized();
    ASSERT_NE(frame.menuBar()->cornerWidget(Qt::TopRightCorner), nullptr) << "the child's buttons are in the menu bar";
    QWindow* native = frame.windowHandle();
    ASSERT_NE(native, nullptr);
    int titles = 0;
    QObject::connect(native, &QWindow::windowTitleChanged, [&titles] { ++titles; });

    frame.CloseWithoutTheDisplay();
    frame.DestroyServerWindows();
    server = nullptr;

    EXPECT_EQ(titles, 0);
}

}  // namespace
