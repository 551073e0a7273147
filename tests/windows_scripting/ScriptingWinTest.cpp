// The scripting console in a frame with the real engine: made by output,
// fed line by line at the timer's flush, its memo, its dump buttons, its
// window button; and the script message boxes.
#include "irc/IrcEvent.h"
#include "lists/ScriptsMgr.h"
#include "scripting/VelkoScript.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/frame/WindowBar.h"
#include "windows/scripting/FrameScriptProgram.h"
#include "windows/scripting/ScriptMessageBox.h"
#include "windows/scripting/ScriptingWin.h"
#include "windows/scripting/ScriptingWindows.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// One engine serves all tests of the process, since it can start only once in it. What a test's
// script defines therefore stays until a reload.
class ScriptEngine : public testing::Environment {
public:
    void SetUp() override { CreateScriptHost(nullptr); }
    void TearDown() override { DestroyScriptHost(); }
};

// Registered during static initialization, before the tests run; googletest takes ownership of the
// object and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const engine = testing::AddGlobalTestEnvironment(new ScriptEngine);

std::vector<std::string> Rows(const TIRCList& view)
{
    std::vector<std::string> rows;
    for (int i = 0; i < view.RowCount(); ++i)
        rows.push_back(view.GetRow(i)->Text());
    return rows;
}

// Gives each test a visible frame and points the shared host at it. Scripts print through the host
// into the frame's console, complete lines at once and an unfinished one at the timer's flush,
// which the tests trigger by calling TimerTimer themselves.
class ScriptingWinTest : public testing::Test {
protected:
    ScriptingWinTest()
    {
        RegisterScriptingWindows();
        // The frame's timer flushes the output.
        ScriptBridgeCalls calls;
        calls.FlushScriptOutput = [] { ScriptHost()->FlushScriptOutput(); };
        InstallScriptBridgeCalls(std::move(calls));
        frame = std::make_unique<TMainWin>(QuietSetup(&queries));
        frame->show();
        program = std::make_unique<FrameScriptProgram>(*frame);
        ScriptHost()->SetProgram(program.get());
    }
    ~ScriptingWinTest() override
    {
        // An unfinished line is held by the host, which outlives the test. Flushing while the
        // program is still set keeps it out of the next test's console.
        ScriptHost()->FlushScriptOutput();
        // Taken down in the reverse order of the making: the host lets go of the program, then the
        // program goes, which refers to the frame, then the frame.
        ScriptHost()->SetProgram(nullptr);
        program.reset();
        frame.reset();
        InstallScriptBridgeCalls({});
        // A runner set by a test refers to that test's local variables, so it must not stay for
        // the next one.
        SetScriptMessageBoxRunner({});
    }

    // Looks among the windows the frame has now, so null means that no console is open.
    TScriptingWin* Console() const
    {
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if (auto* console = qobject_cast<TScriptingWin*>(sub->widget()))
                return console;
        return nullptr;
    }
    static void Print(std::string_view code) { ScriptHost()->RunScriptCode(code); }

    TempHome home;
    SilentQueries queries;
    std::unique_ptr<TMainWin> frame;
    std::unique_ptr<FrameScriptProgram> program;
};

TEST_F(ScriptingWinTest, OutputMakesTheConsoleWithoutTakingTheFocus)
{
    // A channel window with an input of its own is active first, so that a console taking the
    // activation would show.
    auto* other = new RecordingConversation(nullptr, WindowBarKind::Channel, "#c");
    auto* input = new QPlainTextEdit(other);
    other->setFocusProxy(input);
    frame->AddChild(other)->show();
    Activate(other);
    QApplication::setActiveWindow(frame.get());
    ASSERT_EQ(Console(), nullptr);

    Print(R"(echo "first\nsecond";)");
    TScriptingWin* console = Console();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(frame->ActiveChild(), other);
    // The line break after \"first\" sends that line on at once; \"second\" has none and waits for
    // the timer's flush.
    EXPECT_EQ(Rows(*console->View()), std::vector<std::string>{"first"});
    const IRCListRow* row = console->View()->GetRow(0);
    EXPECT_EQ(row->Kind(), EvScript);
    EXPECT_FALSE(console->View()->Options() & TIRCList::kShowTimestamp);
    EXPECT_TRUE(console->View()->Options() & TIRCList::kAdaptToNick);

    frame->TimerTimer();
    EXPECT_EQ(Rows(*console->View()), (std::vector<std::string>{"first", "second"}));

    // The console also has to appear on the window bar, as a button of its own kind.
    const std::vector<MySpeedButton*> buttons = frame->TaskBar()->Buttons();
    const auto found = std::find_if(buttons.begin(), buttons.end(), [](const MySpeedButton* b) {
        return b->Kind() == WindowBarKind::ScriptingConsole;
    });
    ASSERT_NE(found, buttons.end());
    EXPECT_EQ((*found)->Caption(), "Scripting console");
}

TEST_F(ScriptingWinTest, ClosedConsoleComesBackWithTheNextOutput)
{
    Print(R"(echo "before\n";)");
    QPointer<TScriptingWin> console = Console();
    ASSERT_TRUE(console);
    // The parent is the MDI sub-window around the console; closing it is what the user's close
    // does. The console is deleted later by the event loop, hence the wait.
    console->parentWidget()->close();
    ASSERT_TRUE(WaitUntil([&] { return console.isNull(); }));
    for (const MySpeedButton* button : frame->TaskBar()->Buttons())
        EXPECT_NE(button->Kind(), WindowBarKind::ScriptingConsole);

    Print(R"(echo "after\n";)");
    ASSERT_NE(Console(), nullptr);
    // The new console starts empty: rows of the closed one are not carried over.
    EXPECT_EQ(Rows(*Console()->View()), std::vector<std::string>{"after"});
}

TEST_F(ScriptingWinTest, ExecuteRunsTheMemoAndShowsWhatItPrintsAtTheNextTick)
{
    frame->Actions().scriptingConsole->trigger();
    TScriptingWin* console = Console();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(frame->ActiveChild(), console);

    // The memo is still empty here, and running it must add no row.
    console->ExecuteButton()->click();
    frame->TimerTimer();
    EXPECT_EQ(console->View()->RowCount(), 0);

    console->Code()->setPlainText(QStringLiteral("echo 1;"));
    console->ExecuteButton()->click();
    // The code prints 1 without a line break, so the row appears with the tick and not with the
    // click.
    EXPECT_EQ(console->View()->RowCount(), 0);
    frame->TimerTimer();
    EXPECT_EQ(Rows(*console->View()), std::vector<std::string>{"1"});
    // Running the code leaves it in the memo, ready to be changed and run again.
    EXPECT_EQ(console->Code()->toPlainText(), QStringLiteral("echo 1;"));

    // A parse error names the console's code and leaves the console usable.
    console->Code()->setPlainText(QStringLiteral("echo 'unclosed"));
    console->ExecuteButton()->click();
    frame->TimerTimer();
    const std::vector<std::string> rows = Rows(*console->View());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const std::string& r) { return r.find("Parse error") != std::string::npos; }));
}

TEST_F(ScriptingWinTest, DumpButtonsPrintASeparatorTheListAndDone)
{
    frame->Actions().scriptingConsole->trigger();
    TScriptingWin* console = Console();
    ASSERT_NE(console, nullptr);
    const QList<QAction*> actions = console->ToolBar()->actions();
    QStringList captions;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Constants", "Variables", "Functions", "Classes", "Interfaces"}));

    const auto click = [&actions, console, this](const char* caption) {
        // Emptied first, so that the rows returned come from this one button.
        console->View()->Clear();
        for (QAction* action : actions)
            if (action->text() == QLatin1String(caption))
                action->trigger();
        frame->TimerTimer();
        return Rows(*console->View());
    };
    std::vector<std::string> rows = click("Interfaces");
    // Keeps the indexes below in range: with 4 rows they are 0, 1, 2, then 2 again for the one
    // before the last, and 3.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], std::string(49, '-'));
    EXPECT_EQ(rows[2], "Array");
    EXPECT_EQ(rows[rows.size() - 2], "");
    EXPECT_EQ(rows.back(), "Done.");

    // The long lists keep their last 1000 rows.
    struct Case {
        const char* caption;
        const char* listed;
    };
    // A list that long has lost its separator and first rows, so each case looks for one known
    // entry anywhere and for the closing line. The class entry leaves out its index, which depends
    // on how many classes come before it.
    const Case cases[] = {
        {"Constants", "    [MASK_TLD] => 5"},
        {"Variables", "    [_GET] => Array"},
        {"Functions", "    [user] => Array"},
        {"Classes", "] => Channel"},
    };
    for (const Case& c : cases) {
        rows = click(c.caption);
        ASSERT_FALSE(rows.empty()) << c.caption;
        EXPECT_EQ(rows.back(), "Done.") << c.caption;
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const std::string& r) { return r.find(c.listed) != std::string::npos; }))
            << c.caption;
    }
}

TEST_F(ScriptingWinTest, MessageDlgButtonsFollowTheBits)
{
    using namespace ScriptDialogValue;
    struct Case {
        std::uint32_t buttons;
        QMessageBox::StandardButtons standard;
        // Whether a button with the text All is expected. QMessageBox has no standard button for
        // it, so it is not part of the standard set above.
        bool all;
    };
    // A bit that stands for no button, such as 0x10000, is ignored: that case yields Help and All
    // and nothing else. No bits at all yield a box without buttons.
    const Case cases[] = {
        {mbOK, QMessageBox::Ok, false},
        {mbYes | mbNo | mbCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, false},
        {mbAbort | mbRetry | mbIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, false},
        {mbAll | mbHelp | 0x10000, QMessageBox::Help, true},
        {0, QMessageBox::NoButton, false},
    };
    for (const Case& c : cases) {
        const auto box = MakeScriptMessageBox({"text", mtConfirmation, c.buttons}, nullptr);
        EXPECT_EQ(box->standardButtons(), c.standard) << c.buttons;
        const QList<QAbstractButton*> buttons = box->buttons();
        // Counted rather than searched for, so that a second All button would fail too.
        EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                                [](const QAbstractButton* b) { return b->text() == QLatin1String("All"); }),
                  c.all ? 1 : 0)
            << c.buttons;
    }
    // The type is optional and any byte may come from a script; a missing type and an unknown one
    // such as 200 both give a box without an icon.
    const std::pair<std::optional<std::uint8_t>, QMessageBox::Icon> icons[] = {
        {mtWarning, QMessageBox::Warning},   {mtError, QMessageBox::Critical},
        {mtInformation, QMessageBox::Information}, {mtConfirmation, QMessageBox::Question},
        {mtCustom, QMessageBox::NoIcon},     {std::nullopt, QMessageBox::NoIcon},
        {200, QMessageBox::NoIcon},
    };
    for (const auto& [type, icon] : icons)
        EXPECT_EQ(MakeScriptMessageBox({"text", type, mbOK}, nullptr)->icon(), icon);

    // The script gets the mr value of the button clicked; the help button
    // neither closes the box nor answers.
    std::vector<QString> texts;
    // Replaces the running of the box, so that no modal loop waits for a user: the runner notes
    // the text, clicks the button with the given caption and returns.
    const auto clickThe = [&texts](const char* caption) {
        SetScriptMessageBoxRunner([&texts, caption](QMessageBox& box) {
            texts.push_back(box.text());
            // Captions may carry an ampersand that marks the shortcut key; it is removed before
            // comparing.
            for (QAbstractButton* button : box.buttons())
                if (button->text().remove(QLatin1Char('&')) == QLatin1String(caption))
                    button->click();
        });
    };
    // Each result is what the script's echo prints: 8 after All, 7 after No. After Help the box
    // has no answer, and the script gets 1.
    const std::pair<const char*, const char*> answers[] = {
        {"All", "8"}, {"No", "7"}, {"Help", "1"}, {"Retry", "4"},
    };
    for (const auto& [caption, result] : answers) {
        clickThe(caption);
        frame->Actions().scriptingConsole->trigger();
        Print("echo MessageDlg('Question?', mtConfirmation, mbYes | mbNo | mbAll | mbHelp | mbRetry), \"\\n\";");
        const std::vector<std::string> rows = Rows(*Console()->View());
        ASSERT_FALSE(rows.empty());
        // The console keeps the rows of earlier rounds, so only the last one belongs to this
        // click.
        EXPECT_EQ(rows.back(), result) << caption;
    }
    EXPECT_EQ(texts.back(), QStringLiteral("Question?"));
}

// The options dialog's OK may run inside a script's message box: the reload
// waits until the script has returned.
TEST_F(ScriptingWinTest, AReloadDuringAMessageBoxWaitsForTheScript)
{
    // The function serves as a marker: it exists for as long as the scripts have not been
    // reloaded.
    Print("function mine() {} echo \"defined\\n\";");
    // Both timers fire inside the message box's own event loop, while the Print below is still
    // running. The second is started by the first, so the click on OK comes only after the reload
    // has been asked for.
    QTimer::singleShot(20, [] {
        ScriptHost()->ReloadScripts(ScriptsMgr());
        QTimer::singleShot(20, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
    });
    Print("MessageDlg('Wait'); echo function_exists('mine') ? \"kept\\n\" : \"gone\\n\";");
    Print("echo function_exists('mine') ? \"kept\\n\" : \"gone\\n\";");
    // \"kept\" comes from the script that showed the box, after the reload was asked for; \"gone\"
    // comes from the next code, by which time the reload has run.
    EXPECT_EQ(Rows(*Console()->View()), (std::vector<std::string>{"defined", "kept", "gone"}));
}

}  // namespace
