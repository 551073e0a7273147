/*
 * Drives the input line with key clicks, clipboard pastes, a drop and a few direct calls, then
 * checks what it hands out and what it keeps. Two callbacks carry its output, one for commands and
 * one for plain messages, and the fixture records both in vectors that the tests compare. Tests
 * that involve scrolling or paste errors use a view instead, linked to the line by SetWheelTarget.
 * Many tests run a table of cases on one widget, so each round has to begin with an emptied line
 * and cleared records.
 */
#include "tests/windows/ViewFixture.h"
#include "windows/conversation/IRCEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The second line edit gives Tab somewhere to move the focus, without which the focus checks in
// the Tab tests would prove nothing. The window owns both edits through its layout, so the raw
// pointers are not deleted here.
class InputLine : public testing::Test {
protected:
    InputLine()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TIRCEdit;
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        // Both callbacks only append, so the vectors show the order of the calls as well as their
        // text. Tests that need other behaviour replace the callback.
        edit->OnCommand = [this](const std::string& text) { commands.push_back(text); };
        edit->OnMessage = [this](const std::string& text) { messages.push_back(text); };
        window.show();
        edit->setFocus();
    }

    // Goes through real key events, so the text passes the widget's own key handling, which
    // setText and insert would bypass.
    void Type(const QString& text) { QTest::keyClicks(edit, text); }
    std::string Text() const { return Bytes(edit->text()); }

    QWidget window;
    TIRCEdit* edit;
    QLineEdit* other;
    std::vector<std::string> commands;
    std::vector<std::string> messages;
};

}  // namespace

// A leading slash makes a command only with plain Enter, and the callback gets it without the
// slash: "/join #a" arrives as "join #a". With Ctrl the same text is a message and keeps its
// slash. An empty line calls neither callback.
TEST_F(InputLine, EnterSendsCommandsAndTextCtrlEnterOnlyText)
{
    struct Case {
        const char* typed;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> commands;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"/join #a", Qt::NoModifier, {"join #a"}, {}},
        {"/join #a", Qt::ControlModifier, {}, {"/join #a"}},
        {"hello", Qt::NoModifier, {}, {"hello"}},
        {"", Qt::NoModifier, {}, {}},
    };
    for (const Case& c : cases) {
        commands.clear();
        messages.clear();
        Type(QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(commands, c.commands) << c.typed;
        EXPECT_EQ(messages, c.messages) << c.typed;
        // The next case types into this same widget, so the line has to be empty after Enter
        // whichever callback ran.
        EXPECT_EQ(Text(), "");
    }
}

TEST_F(InputLine, LinesLeaveAsUtf8)
{
    // Four characters become five bytes, as the last one takes two in UTF-8.
    edit->insert(QString::fromUtf8("caf\xC3\xA9"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(messages, std::vector<std::string>{"caf\xC3\xA9"});
}

// The comparison with the previous entry ignores case and the first spelling stays: "ONE" right
// after "one" is dropped. The last "one" is kept because "two" stands between.
TEST_F(InputLine, HistoryKeepsEachLineOnceInARow)
{
    for (const char* line : {"one", "ONE", "two", "one"}) {
        Type(QString::fromLatin1(line));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_EQ(edit->History(), (std::vector<std::string>{"one", "two", "one"}));
}

TEST_F(InputLine, UpAndDownBrowseTheHistory)
{
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->HistoryIndex(), 0) << "an empty history leaves the index at 0";
    // Fills the history directly, without sending anything, so that only the browsing is tested.
    for (const char* line : {"a", "b", "c"})
        edit->AddToHistory(line);
    edit->Clear();
    // Up goes from the newest entry to older ones: "c", then "b". Down returns to "c", and a
    // second Down stays there instead of emptying the line.
    const char* const expected[] = {"c", "b", "c", "c"};
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(edit, keys[i]);
        EXPECT_EQ(Text(), expected[i]) << i;
        // Each entry is one character long, so position 1 means the caret sits behind the recalled
        // text.
        EXPECT_EQ(edit->cursorPosition(), 1);
    }
    // Escape leaves browsing altogether: the text goes and the index becomes -1, unlike the 0 that
    // Up leaves on an empty history.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(edit->HistoryIndex(), -1);
}

// Completion takes the word before the caret, ignores case and puts in the list's own spelling, so
// "hi AL" becomes "hi alice". Further Tabs step through the matches in model order and wrap round:
// "al" gives "alice", "Alan", then "alice" again. A word starting with # is matched against the
// channel name. After a trailing space there is no word to complete, and an unmatched word such as
// "zed" stays as typed.
TEST_F(InputLine, TabCompletesNicksAndTheChannel)
{
    QStringListModel nicks({QStringLiteral("alice"), QStringLiteral("Alan"), QStringLiteral("bob")});
    edit->SetNickList(&nicks);
    edit->SetChannelName("#help");
    struct Case {
        const char* typed;
        int tabs;
        const char* expected;
    };
    const Case cases[] = {
        {"al", 1, "alice"},
        {"al", 2, "Alan"},
        {"al", 3, "alice"},
        {"b", 1, "bob"},
        {"hi AL", 1, "hi alice"},
        {"#", 1, "#help"},
        {"al ", 1, "al "},
        {"zed", 1, "zed"},
    };
    for (const Case& c : cases) {
        // Empties the line before the next case, since the completed text of the last one is still
        // there.
        QTest::keyClick(edit, Qt::Key_Escape);
        Type(QString::fromUtf8(c.typed));
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(Text(), c.expected) << c.typed << " x" << c.tabs;
        // The byte count can serve as the caret position because the expected texts are plain
        // ASCII.
        EXPECT_EQ(edit->cursorPosition(), static_cast<int>(std::string_view(c.expected).size()));
        EXPECT_EQ(window.focusWidget(), edit);
    }
}

TEST_F(InputLine, AnotherKeyStartsTheCompletionAfresh)
{
    QStringListModel nicks({QStringLiteral("alice"), QStringLiteral("Alan")});
    edit->SetNickList(&nicks);
    Type(QStringLiteral("al"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // Tab has made "alice" and Backspace leaves "alic". Left and End then bring the caret back to
    // the end of the word. If the old stem "al" were still in use, the next Tab would step on to
    // "Alan"; a fresh stem "alic" matches only "alice".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(Text(), "alice") << "the stem is \"alic\" again";
}

// The Tab key is consumed even when there is nothing to complete, so it does not move on to the
// other edit.
TEST_F(InputLine, TabWithoutANickListChangesNothingAndKeepsTheFocus)
{
    Type(QStringLiteral("al"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(Text(), "al");
    EXPECT_EQ(window.focusWidget(), edit);
}

TEST_F(InputLine, CtrlKeysInsertFormattingCodes)
{
    struct Case {
        Qt::Key key;
        std::string text;
    };
    // Ctrl+I, Ctrl+O and Ctrl+R belong to the frame's menu: nothing typed.
    const Case cases[] = {
        {Qt::Key_B, "a\x02"}, {Qt::Key_K, "a\x03"}, {Qt::Key_U, "a\x1F"}, {Qt::Key_G, "a\x07"},
        {Qt::Key_I, "ab"},     {Qt::Key_O, "ab"},     {Qt::Key_R, "ab"},
    };
    for (const Case& c : cases) {
        edit->Clear();
        Type(QStringLiteral("ab"));
        // Selects the "b", so an inserted code replaces it and "ab" becomes "a" plus the code. The
        // keys left to the menu must not touch the selection either, which is why their cases
        // expect "ab" unchanged.
        edit->setSelection(1, 1);
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        EXPECT_EQ(Text(), c.text) << c.key;
    }
    // Without Ctrl the same key is an ordinary letter.
    edit->Clear();
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(Text(), "b");
}

TEST_F(InputLine, CtrlBackspaceAndCtrlDeleteCutAtTheCaret)
{
    Type(QStringLiteral("hello world"));
    // Position 6 is just before the "w": the six characters in front of the caret go, and the
    // caret ends at 0.
    edit->setCursorPosition(6);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(Text(), "world");
    EXPECT_EQ(edit->cursorPosition(), 0);

    edit->setText(QStringLiteral("hello world"));
    // From position 5 both the space and "world" go, that is, everything behind the caret.
    edit->setCursorPosition(5);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Text(), "hello");
    // Without Ctrl, Backspace still removes a single character.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Text(), "hell");
}

TEST(InputLineShortcuts, MenuShortcutsWinInTheInputLineToo)
{
    QMainWindow window;
    QMenu* tools = window.menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* catcher = tools->addAction(QStringLiteral("&URL catcher..."));
    catcher->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // A menu that claims a code key takes it from the input line as well.
    QAction* bold = tools->addAction(QStringLiteral("&Bold"));
    bold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    int fired = 0;
    int bolds = 0;
    QObject::connect(catcher, &QAction::triggered, [&] { ++fired; });
    QObject::connect(bold, &QAction::triggered, [&] { ++bolds; });
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* edit = new TIRCEdit;
    auto* other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    window.setCentralWidget(central);
    window.show();
    window.activateWindow();
    // Window shortcuts fire only in the active window, so without this wait the key clicks could
    // miss the menu.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    // Both keys reach their menu actions, and the line stays empty although Ctrl+B would otherwise
    // insert a code.
    QTest::keyClick(edit, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Bytes(edit->text()), "");
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(bolds, 1);

    // The shortcut belongs to the window, so it works from an ordinary line edit too and the count
    // goes from 1 to 2.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(fired, 2);

    // A disabled action no longer takes its shortcut, which lets the key through to the input
    // line.
    bold->setEnabled(false);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Bytes(edit->text()), "\x02") << "a key no working menu item claims inserts its code";
}

// The clipboard mixes both kinds of line end and closes with one. That last one must not produce
// an empty fourth message.
TEST_F(InputLine, EveryPasteSendsEachLine)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\nthree\r\n"));
    const auto pasteByMenu = [this] {
        // The event is sent synchronously and the menu is looked up afterwards, so this relies on
        // the context menu being shown without blocking.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // The item is found by the start of Qt's own translated label, because the label may go on
        // with the shortcut.
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QLineEdit::tr("&Paste")))
                action->trigger();
        }
        menu->close();
    };
    const std::function<void()> pastes[] = {
        [this] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); },
        [this] { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); },
        pasteByMenu,
    };
    for (const auto& paste : pastes) {
        // Pointer difference gives the index, so a failure names the route: 0 for Ctrl+V, 1 for
        // Shift+Insert, 2 for the menu.
        SCOPED_TRACE(&paste - pastes);
        messages.clear();
        edit->Clear();
        // Text already in the line joins the first pasted line, giving "say one"; the other lines
        // go out by themselves.
        Type(QStringLiteral("say "));
        paste();
        EXPECT_EQ(messages, (std::vector<std::string>{"say one", "two", "three"}));
        EXPECT_EQ(Text(), "");
    }
    EXPECT_TRUE(commands.empty());
}

// Qt delivers drops only within a drag, so the handler is called directly.
class DropTarget : public TIRCEdit {
public:
    using TIRCEdit::dropEvent;
};

// "two" is sent although no line break follows it: once a text has several lines, the last one
// does not wait for Enter.
TEST(InputLineDrop, DroppedTextIsPastedLineByLine)
{
    DropTarget edit;
    std::vector<std::string> messages;
    edit.OnMessage = [&](const std::string& text) { messages.push_back(text); };
    QMimeData data;
    data.setText(QStringLiteral("one\ntwo"));
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&drop);
    EXPECT_EQ(messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Bytes(edit.text()), "");
}

// A single line is not sent even if a line break ends it. The break is dropped and the text goes
// in at the caret, here between "a" and "b", where it waits for Enter. Its slash has no effect on
// the paste.
TEST_F(InputLine, PastingOneLineInsertsIt)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("/not a command\n"));
    Type(QStringLiteral("ab"));
    edit->setCursorPosition(1);
    edit->PasteFromClipboard();
    EXPECT_EQ(Text(), "a/not a commandb");
    EXPECT_TRUE(messages.empty());
}

namespace {

// count lines of length characters, each told apart by its number.
QStringList NumberedLines(int count, int length, QChar fill)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        // Five digits with leading zeros, so 7 becomes "00007". The length counts these digits
        // too: at 35, thirty fill characters follow.
        const QString number = QString::number(i).rightJustified(5, QLatin1Char('0'));
        lines.append(number + QString(length - number.size(), fill));
    }
    return lines;
}

// Brings the expected lines into the form in which OnMessage delivers them.
std::vector<std::string> Utf8(const QStringList& lines)
{
    std::vector<std::string> bytes;
    for (const QString& line : lines)
        bytes.push_back(Bytes(line));
    return bytes;
}

}  // namespace

// A paste counted in characters, each line whole: every line is sent up to
// the one at which the paste passes its bound, which stays in the input line;
// the view tells how many lines were left out after it.
TEST_F(ViewTest, APasteIsTakenWholeUpToItsBound)
{
    constexpr int kBound = static_cast<int>(TIRCEdit::kPasteLimit);
    const QChar e(0xE9);
    const QStringList ascii = NumberedLines(3000, 35, QLatin1Char('m'));
    const QStringList accented = NumberedLines(3000, 35, e);
    // With the bound at 1000000 this makes 1002 lines. The first 1000 reach the bound exactly and
    // are sent, the next one passes it and stays in the input line, and the last is left out.
    // Counting the line breaks or the typed "say " would move that point one line earlier.
    const QStringList thousands = NumberedLines(kBound / 1000 + 2, 1000, QLatin1Char('k'));
    const QString huge(kBound + 1, QLatin1Char('h'));
    // Works on its own copy of the list, so the lines to be pasted stay as they are.
    const auto sent = [](QStringList lines) {
        lines.front().prepend(QStringLiteral("say "));
        return lines;
    };
    // The accented lines show that characters count and not bytes. The line of 40,000 exceeds the
    // 32,767 characters a QLineEdit takes by default, so the input line must allow more. A first
    // line beyond the bound is still kept whole, with nothing sent.
    const struct {
        const char* name;
        QString pasted;
        QStringList sent;
        QString left;
        std::vector<std::string> errors;
    } cases[] = {
        {"over 8,191 bytes", ascii.join(QLatin1Char('\n')), sent(ascii), {}, {}},
        {"two bytes a character", accented.join(QStringLiteral("\r\n")), sent(accented), {}, {}},
        {"one line of 5,000", QString(5000, e), {}, QStringLiteral("say ") + QString(5000, e), {}},
        {"one line longer than a line edit holds", QString(40000, e), {}, QStringLiteral("say ") + QString(40000, e), {}},
        {"the bound passed in the last line but one", thousands.join(QLatin1Char('\n')),
         sent(thousands.mid(0, kBound / 1000)), thousands[kBound / 1000],
         {"1 line was not pasted: a paste takes at most 1000000 characters"}},
        {"the bound passed in the first line", huge + QStringLiteral("\ntwo\nthree"), {}, QStringLiteral("say ") + huge,
         {"2 lines were not pasted: a paste takes at most 1000000 characters"}},
    };
    TIRCEdit edit;
    // The view set here is also where the paste reports the lines it left out.
    edit.SetWheelTarget(view.get());
    std::vector<std::string> messages;
    edit.OnMessage = [&messages](const std::string& text) { messages.push_back(text); };
    for (const auto& c : cases) {
        view->Clear();
        messages.clear();
        edit.setText(QStringLiteral("say "));
        QGuiApplication::clipboard()->setText(c.pasted);
        edit.PasteFromClipboard();
        EXPECT_EQ(messages.size(), static_cast<std::size_t>(c.sent.size())) << c.name;
        // Compared inside EXPECT_TRUE, so a failure prints the case name and not thousands of
        // lines.
        EXPECT_TRUE(messages == Utf8(c.sent)) << c.name;
        EXPECT_TRUE(edit.text() == c.left) << c.name << ": " << edit.text().size() << " characters left";
        std::vector<std::string> errors;
        // GetRow returns null past the last row, which ends the loop.
        for (int i = 0; const IRCListRow* row = view->GetRow(i); ++i)
            errors.push_back(row->Text());
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

TEST_F(InputLine, AHandlerThatDeletesTheLineDoesNotCrash)
{
    QPointer<TIRCEdit> watched(edit);
    edit->OnMessage = [this](const std::string&) { delete edit; };
    Type(QStringLiteral("bye"));
    // Only the press is sent, because the handler deletes the widget during it and a release would
    // go to a freed object.
    QTest::keyPress(edit, Qt::Key_Return);
    EXPECT_TRUE(watched.isNull());

    // The fixture's edit is gone, so a new one takes its place, with the window as its parent.
    edit = new TIRCEdit(&window);
    watched = edit;
    int calls = 0;
    // The count is raised before the delete, since the callback is a member of the edit being
    // deleted.
    edit->OnMessage = [this, &calls](const std::string&) {
        ++calls;
        delete edit;
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree"));
    edit->PasteFromClipboard();
    EXPECT_TRUE(watched.isNull());
    // The first of three lines deletes the widget, so the paste must stop there instead of going
    // on to the next line.
    EXPECT_EQ(calls, 1);
}

TEST_F(ViewTest, TheInputLinePagesAndWheelsTheView)
{
    for (int i = 0; i < 40; ++i)
        view->AddRow("bob", "row", EvMessage);
    TIRCEdit edit;
    edit.SetWheelTarget(view.get());
    edit.show();
    const int page = view->ScrollBar()->pageStep();
    QTest::keyClick(&edit, Qt::Key_PageDown);
    // The bar counts in rows: forty were added and PageDown ends at 40, from where PageUp goes
    // back by one page step.
    EXPECT_EQ(view->ScrollBar()->value(), 40);
    QTest::keyClick(&edit, Qt::Key_PageUp);
    EXPECT_EQ(view->ScrollBar()->value(), 40 - page);

    // An angle of -120 is one wheel notch towards the user, which moves the view down by the
    // system's number of lines per notch.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&edit, &wheel);
    EXPECT_EQ(view->ScrollBar()->value(), 40 - page + QApplication::wheelScrollLines());
}
