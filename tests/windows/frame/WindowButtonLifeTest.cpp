#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/QtColors.h"
#include "windows/frame/WindowBar.h"

#include <QCoreApplication>
#include <QProxyStyle>
#include <QStyleOptionComplex>

#include <set>

namespace {

class WindowButtonLife : public ConversationFixture {};

// The palettes the style is asked to paint tool buttons with: it keeps
// its button pictures in the application's pixmap cache under their keys.
class PaletteRecordingStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ToolButton) {
            keys.insert(option->palette.cacheKey());
            lastText = option->palette.color(QPalette::ButtonText);
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    mutable std::set<qint64> keys;
    mutable QColor lastText;
};

// However a window goes, its button leaves the bar and is freed; stepping
// through the bar meets only windows that are there.
TEST_F(WindowButtonLife, ButtonsGoWithTheirWindows)
{
    TServerWin* other = frame.OpenServerWindow(ServerSettings("other.example"));
    other->Connection().Session().Nick = "me";
    other->Connection().Session().Flags.Set(SESSION_REGISTERED);
    other->Link().HandleLine(":carol!u@c.host PRIVMSG me :hi");
    other->Link().HandleLine(":dave!u@d.host PRIVMSG me :hi");
    other->Link().HandleLine(":me!me@my.host JOIN #b");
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

// Channel after channel opened, shown black and then red, and parted: the
// buttons are painted with one palette per colour, not one per button that
// ever existed.
TEST_F(WindowButtonLife, PartedChannelsLeaveNoPalettesBehind)
{
    PaletteRecordingStyle style;
    for (int i = 0; i < 20; ++i) {
        const std::string channel = "#c" + std::to_string(i);
        TChanWin* chan = Join(channel, "me bob");
        ASSERT_TRUE(chan);
        MySpeedButton* button = chan->WindowButton();
        button->setStyle(&style);
        Activate(chan);
        button->grab();
        EXPECT_EQ(style.lastText, ToQColor(kCaptionBlack)) << channel;
        Activate(server);
        chan->AddMessage("bob", "text", EvNormal, true);
        button->grab();
        EXPECT_EQ(style.lastText, ToQColor(kCaptionRed)) << channel;
        Feed(":me!me@my.host PART " + channel);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(frame.TaskBar()->Buttons().size(), 1u);
    EXPECT_EQ(style.keys.size(), 2u);
}

}  // namespace
