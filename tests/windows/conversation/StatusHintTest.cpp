/*
 * Checks the help text in the first status bar panel while the pointer is over a link, a channel
 * mode letter or a toolbar button, and that the text goes away when the pointer leaves. Enter and
 * Leave hand Qt events straight to a widget, so no real pointer has to move, and Hint() reads the
 * panel afterwards.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/ModeStrip.h"
#include "windows/frame/StatusPanels.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QToolBar>

namespace {

class StatusHint : public ConversationFixture {
protected:
    QString Hint() const { return frame.StatusBar()->PanelText(0); }

    // A place on a widget.
    struct Spot {
        // Stays null when no button has the wanted caption; the test checks this before it uses
        // the spot.
        QWidget* widget = nullptr;
        QPoint at;
    };

    static void Enter(QWidget* widget, QPoint at)
    {
        QEnterEvent enter{QPointF(at), QPointF(at), QPointF(widget->mapToGlobal(at))};
        // sendEvent returns after the widget has handled the event, so the panel can be read at
        // once.
        QCoreApplication::sendEvent(widget, &enter);
    }
    static void Leave(QWidget* widget)
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
};

TEST_F(StatusHint, ALinkUnderThePointerIsNamedInPanelZero)
{
    // A link long enough to fill every line of its row.
    const std::string link = "www.example.org/" + std::string(400, 'p');
    server->AddMessage(std::nullopt, link, EvInfo, true);
    TIRCList* view = server->View();
    // Where the row lies depends on the font and on the rows above it, so the middle of the view
    // is probed every two pixels until a tooltip shows up.
    for (int y = 0; y < view->height() && view->toolTip().isEmpty(); y += 2)
        Hover(view, QPoint(view->width() / 2, y));
    ASSERT_FALSE(view->toolTip().isEmpty());
    EXPECT_EQ(Hint(), QString::fromStdString("Double click to open http://" + link));
    Leave(view);
    // A null QString equals an empty one, so this holds for either.
    EXPECT_EQ(Hint(), QString());
}

TEST_F(StatusHint, ModeAndQueryButtonsNameWhatTheyDo)
{
    // Reply 004 tells the client which channel modes the server knows. Passing all of kModeLetters
    // keeps a letter from being left out for lack of support.
    Feed(":srv 004 me irc.example 1.0 iow " + std::string(TChanWin::kModeLetters));
    TChanWin* chan = Join("#a", "me bob");
    Feed(":bob!u@bob.host PRIVMSG me :hi");
    TQueryWin* query = Query("bob");
    ASSERT_TRUE(chan && query);
    // The message opened it behind; its buttons are hovered once it is seen.
    frame.ActivateChild(*query);

    // Over a mode button, at the middle of its letter.
    const auto modeButton = [&](char letter) {
        ModeStrip* strip = chan->PanelModes();
        return Spot{strip, strip->LetterRect(letter).center()};
    };
    // Finds the action by its exact caption and points two pixels inside the corner of its widget.
    const auto queryButton = [&](const char* caption) {
        QToolBar* bar = query->ToolBar();
        for (QAction* action : bar->actions())
            if (action->text() == QLatin1String(caption))
                return Spot{bar->widgetForAction(action), QPoint(2, 2)};
        return Spot{};
    };
    // The spots are worked out while the table is built, so both windows must be open and the
    // query in front before this.
    const struct {
        Spot spot;
        const char* hint;
    } cases[] = {
        {modeButton('n'), "No external messages"},
        {modeButton('t'), "Topic protection"},
        {modeButton('k'), "Keyword"},
        {modeButton('p'), "Private"},
        {queryButton("Whois"), "Retrieve whois information for this user"},
        {queryButton("Ignore"), "Ignore this user"},
        {queryButton("DCC Chat"), "Toggle a DCC Chat session with this user"},
        {queryButton("DCC Send"), "Send a file to this user"},
        {queryButton("Log"), "Toggle logging for this window"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.spot.widget) << c.hint;
        Enter(c.spot.widget, c.spot.at);
        EXPECT_EQ(Hint(), QLatin1String(c.hint));
        Leave(c.spot.widget);
        // The panel has to be empty again, or the next row could pass on text left over from this
        // one.
        EXPECT_EQ(Hint(), QString()) << c.hint;
    }
}

}  // namespace
