// A window behind another, or waiting to be seen, changes nothing on the
// screen when lines reach it but its window-bar button: the front window's
// text area stays as it was, pixel for pixel, as the frame shows it.
#include "tests/windows/ConversationTestSupport.h"

#include "tests/support/BoundedWait.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/WindowBar.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

namespace {

class CoveredWindowsPaint : public ConversationFixture {
public:
    CoveredWindowsPaint()
    {
        frame.resize(1000, 700);
        QApplication::setActiveWindow(&frame);
    }

    TIRCList* FrontView() const
    {
        const auto* front = qobject_cast<TConversationWin*>(frame.ActiveChild());
        return front ? front->findChild<TIRCList*>() : nullptr;
    }

    // The front view's text area, as far as the frame shows it.
    static QRect TextArea(const TIRCList& view)
    {
        return QRect(0, 0, view.width() - view.ScrollBar()->width(), view.height()) & view.visibleRegion().boundingRect();
    }

    // That area as the screen shows it: what the frame last put in its
    // backing store.
    QImage FrontTextArea() const
    {
        const TIRCList* view = FrontView();
        if (!view)
            return {};
        const QRect area = TextArea(*view).translated(view->mapTo(&frame, QPoint(0, 0)));
        return frame.screen()->grabWindow(frame.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    }

    // The same area as the front view paints it by itself.
    QImage FrontViewOwnPaint() const
    {
        TIRCList* view = FrontView();
        return view ? view->grab(TextArea(*view)).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }

    // Once the frame has painted everything it was asked to.
    QImage SettledFrontTextArea() const
    {
        QImage shown = FrontTextArea();
        for (int i = 0; i < 20; ++i) {
            RunEventLoopFor(40);
            QImage again = FrontTextArea();
            if (again == shown)
                break;
            shown = std::move(again);
        }
        return shown;
    }
};

TEST_F(CoveredWindowsPaint, LinesReachingWindowsBehindChangeOnlyTheirButtons)
{
    constexpr int kChannels = 12;
    constexpr int kQueries = 3;
    const struct {
        const char* arrangement;
        std::function<void(TMainWin&)> arrange;
    } cases[] = {
        {"each covered by the next as it opened", [](TMainWin&) {}},
        {"maximised", [](TMainWin& f) { f.MdiArea()->activeSubWindow()->showMaximized(); }},
        // Each comes into view for a moment, the waiting ones too.
        {"stepped through with Ctrl+Tab",
         [](TMainWin& f) {
             for (std::size_t i = 0; i < f.TaskBar()->Buttons().size(); ++i) {
                 f.CycleWindows(false);
                 RunEventLoopFor(5);
             }
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        std::vector<TConversationWin*> windows;
        for (int i = 0; i < kChannels; ++i) {
            windows.push_back(Join("#r" + std::to_string(round) + "c" + std::to_string(i), "me alice"));
            RunEventLoopFor(5);
        }
        // Opened by others: they wait behind.
        for (int i = 0; i < kQueries; ++i) {
            const std::string nick = "r" + std::to_string(round) + "q" + std::to_string(i);
            Feed(":" + nick + "!u@h PRIVMSG me :hello");
            windows.push_back(Query(nick));
        }
        c.arrange(frame);
        TFrameChild* front = frame.ActiveChild();
        ASSERT_NE(front, nullptr) << c.arrangement;
        const QImage before = SettledFrontTextArea();
        ASSERT_FALSE(before.isNull()) << c.arrangement;

        for (TConversationWin* window : windows) {
            if (window == front)
                continue;
            if (auto* chan = qobject_cast<TChanWin*>(window))
                Feed(":alice!a@h PRIVMSG " + chan->Channel() + " :a line for " + chan->Channel());
            else if (auto* query = qobject_cast<TQueryWin*>(window))
                Feed(":" + query->Session().Peer() + "!u@h PRIVMSG me :a line for " + query->Session().Peer());
        }
        RunEventLoopFor(100);
        EXPECT_EQ(frame.ActiveChild(), front) << c.arrangement;
        EXPECT_TRUE(SettledFrontTextArea() == before) << c.arrangement << ": the front window shows another window's lines";
        for (TConversationWin* window : windows) {
            if (window == front)
                continue;
            const auto* chan = qobject_cast<TChanWin*>(window);
            const MySpeedButton* shown = chan ? chan->WindowButton() : qobject_cast<TQueryWin*>(window)->WindowButton();
            ASSERT_NE(shown, nullptr) << c.arrangement << ": " << window->SourceLabel();
            EXPECT_EQ(shown->CaptionColor(), kCaptionRed) << c.arrangement << ": " << shown->Caption();
        }
        // One of them brought forward shows its own lines, the new one too.
        TConversationWin* behind = windows.front() == front ? windows.back() : windows.front();
        const auto* behindChan = qobject_cast<TChanWin*>(behind);
        frame.WindowButtonClick(behindChan ? behindChan->WindowButton() : qobject_cast<TQueryWin*>(behind)->WindowButton());
        ASSERT_EQ(frame.ActiveChild(), behind) << c.arrangement;
        EXPECT_TRUE(SettledFrontTextArea() == FrontViewOwnPaint()) << c.arrangement << ": " << behind->SourceLabel();
        for (TConversationWin* window : windows)
            DeleteChild(window);
    }
}

}  // namespace
