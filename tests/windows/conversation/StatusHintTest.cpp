#include "tests/windows/ConversationTestSupport.h"
#include "windows/frame/StatusPanels.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QToolBar>
#include <QToolButton>

namespace {

class StatusHint : public ConversationFixture {
protected:
    QString Hint() const { return frame.StatusBar()->PanelText(0); }

    static void Enter(QWidget* widget)
    {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(widget->mapToGlobal(QPoint(2, 2))));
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
    for (int y = 0; y < view->height() && view->toolTip().isEmpty(); y += 2)
        Hover(view, QPoint(view->width() / 2, y));
    ASSERT_FALSE(view->toolTip().isEmpty());
    EXPECT_EQ(Hint(), QString::fromStdString("Double click to open http://" + link));
    Leave(view);
    EXPECT_EQ(Hint(), QString());
}

TEST_F(StatusHint, ModeAndQueryButtonsNameWhatTheyDo)
{
    TChanWin* chan = Join("#a", "me bob");
    Feed(":bob!u@bob.host PRIVMSG me :hi");
    TQueryWin* query = Query("bob");
    ASSERT_TRUE(chan && query);
    // The message opened it behind; its buttons are hovered once it is seen.
    frame.ActivateChild(*query);

    const auto modeButton = [&](const char* letter) -> QWidget* {
        for (QToolButton* button : chan->findChildren<QToolButton*>())
            if (button->text() == QLatin1String(letter))
                return button;
        return nullptr;
    };
    const auto queryButton = [&](const char* caption) -> QWidget* {
        QToolBar* bar = query->ToolBar();
        for (QAction* action : bar->actions())
            if (action->text() == QLatin1String(caption))
                return bar->widgetForAction(action);
        return nullptr;
    };
    const struct {
        QWidget* widget;
        const char* hint;
    } cases[] = {
        {modeButton("n"), "No external messages"},
        {modeButton("t"), "Topic protection"},
        {modeButton("k"), "Keyword"},
        {modeButton("p"), "Private"},
        {queryButton("Whois"), "Retrieve whois information for this user"},
        {queryButton("Ignore"), "Ignore this user"},
        {queryButton("DCC Chat"), "Toggle a DCC Chat session with this user"},
        {queryButton("DCC Send"), "Send a file to this user"},
        {queryButton("Log"), "Toggle logging for this window"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.widget) << c.hint;
        Enter(c.widget);
        EXPECT_EQ(Hint(), QLatin1String(c.hint));
        Leave(c.widget);
        EXPECT_EQ(Hint(), QString()) << c.hint;
    }
}

}  // namespace
