/*
 * Presses Ctrl with a letter in a channel's input line and checks that menu keys open their tool
 * window while code keys put a control character into the text. The tool windows are plain widgets
 * whose creation is noted in opened. Each case then types "hello" and sends it, so the line sent
 * shows whether the key left anything in the input.
 */
#include "tests/windows/ConversationTestSupport.h"

#include <QTest>

namespace {

// Tool windows that record their opening; registered before the frame is
// built, as the libraries above it do.
struct RecordedTools {
    RecordedTools()
    {
        for (ToolWindow which : {ToolWindow::Options, ToolWindow::IgnoreList, ToolWindow::URLCatcher})
            RegisteredWindows().tools[which] = [this, which](QWidget* owner) {
                opened.push_back(which);
                auto* window = new QWidget(owner, Qt::Window);
                window->setAttribute(Qt::WA_DeleteOnClose);
                return window;
            };
    }
    ~RecordedTools() { RegisteredWindows().tools.clear(); }

    std::vector<ToolWindow> opened;
};

// The order of the bases matters: RecordedTools is built before the frame inside
// ConversationFixture, and its destructor clears the registry only after the frame is gone.
class FrameKeys : public RecordedTools, public ConversationFixture {
protected:
    FrameKeys() { chan = Join("#a", "me bob"); }

    // Called twice in each case, because a tool window opened by the key may have taken the
    // activation away from the frame.
    TIRCEdit* FocusedInput()
    {
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        Activate(chan);
        TIRCEdit* input = chan->findChild<TIRCEdit*>();
        input->setFocus();
        return input;
    }

    TChanWin* chan = nullptr;
};

}  // namespace

TEST_F(FrameKeys, MenuKeysOpenTheirWindowsCodeKeysInsertInTheInputLine)
{
    ASSERT_NE(chan, nullptr);
    struct Case {
        Qt::Key key;
        std::optional<ToolWindow> opens;
        std::string sent;
    };
    const Case cases[] = {
        {Qt::Key_O, ToolWindow::Options, "PRIVMSG #a :hello"},
        {Qt::Key_I, ToolWindow::IgnoreList, "PRIVMSG #a :hello"},
        {Qt::Key_R, ToolWindow::URLCatcher, "PRIVMSG #a :hello"},
        {Qt::Key_B, std::nullopt, "PRIVMSG #a :\x02hello"},
        {Qt::Key_K, std::nullopt, "PRIVMSG #a :\x03hello"},
        {Qt::Key_U, std::nullopt, "PRIVMSG #a :\x1Fhello"},
        {Qt::Key_G, std::nullopt, "PRIVMSG #a :\x07hello"},
    };
    Sent();
    for (const Case& c : cases) {
        opened.clear();
        TIRCEdit* input = FocusedInput();
        QTest::keyClick(input, c.key, Qt::ControlModifier);
        if (c.opens)
            EXPECT_EQ(opened, std::vector<ToolWindow>{*c.opens}) << c.key;
        else
            EXPECT_TRUE(opened.empty()) << c.key;
        input = FocusedInput();
        QTest::keyClicks(input, QStringLiteral("hello"));
        QTest::keyClick(input, Qt::Key_Return);
        // Ctrl+O must leave the text as "hello", while Ctrl+B must put \x02 in front of it.
        EXPECT_EQ(Sent(), std::vector<std::string>{c.sent}) << c.key;
    }
}
