// The transfers window: its rows, the menu rules and the commands that act
// on the selected rows.
#include "tests/windows_dcc/DCCWindowsTestSupport.h"

#include <QAction>
#include <QMenu>

#include <deque>
#include <functional>

namespace {

// Answers from a script and notes each question; `during` runs inside a
// question, where the real dialog's loop would let anything happen.
class ScriptedAsker : public DeleteAsker {
public:
    // The answers and the notes are held by reference because the window creates and owns the
    // asker through its factory, while the test reads the notes after the asker may be gone. Both
    // must therefore outlive it.
    ScriptedAsker(std::deque<int>& answers, std::vector<std::string>& asked, std::function<void()> during)
        : answers_(answers), asked_(asked), during_(std::move(during))
    {
    }
    int Ask(const QString& message) override
    {
        // Keeps what follows the last slash and cuts the two characters that close the question,
        // so a note is just the file name, such as "d3".
        asked_.push_back(message.section('/', -1).chopped(2).toStdString());
        if (during_)
            std::exchange(during_, {})();
        // A script that has run out answers Cancel, so an unexpected extra question ends the
        // deleting and shows up in the notes.
        const int answer = answers_.empty() ? Cancel : answers_.front();
        if (!answers_.empty())
            answers_.pop_front();
        return answer;
    }

private:
    std::deque<int>& answers_;
    std::vector<std::string>& asked_;
    std::function<void()> during_;
};

using DCCMgrWinTest = DccWindowsFixture;

TEST_F(DCCMgrWinTest, TheMenusFollowTheStatesOfTheSelectedRows)
{
    Add(DCC_WAITING, "waiting");
    Add(DCC_RESUMING, "resuming");
    Add(DCC_DONE, "done");
    Add(DCC_ERROR, "error");
    TDCCMgrWin& window = Window();
    struct Case {
        std::initializer_list<int> rows;
        bool cancel, resend, open;  // Delete goes with Resend
    };
    // One suitable row in the selection is enough for a command: rows 0 and 2, one waiting and one
    // done, enable Cancel and Resend together. Tidy up does not depend on the selection, so it is
    // enabled even with no row selected.
    const Case cases[] = {
        {{}, false, false, false},     {{0}, true, false, true},       {{1}, true, false, true},
        {{2}, false, true, true},      {{3}, false, true, true},       {{0, 2}, true, true, true},
    };
    for (const Case& c : cases) {
        Select(window, c.rows);
        window.UpdateMenus();
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.rows)));
        EXPECT_EQ(window.CancelMenu()->isEnabled(), c.cancel);
        EXPECT_EQ(window.ResendMenu()->isEnabled(), c.resend);
        EXPECT_EQ(window.DeleteFileMenu()->isEnabled(), c.resend);
        EXPECT_EQ(window.OpenFileMenu()->isEnabled(), c.open);
        EXPECT_TRUE(window.TidyUpMenu()->isEnabled());
    }
    // With the list emptied there is nothing to tidy, the one case here in which that command is
    // disabled.
    Engine().Clear();
    window.UpdateMenus();
    EXPECT_FALSE(window.TidyUpMenu()->isEnabled());
}

TEST_F(DCCMgrWinTest, CancelAndResendActOnlyOnTheRowsTheirRuleAllows)
{
    TDCCTransfer& resuming = Add(DCC_RESUMING, "resuming");
    TDCCTransfer& failed = Add(DCC_ERROR, "error");
    TDCCMgrWin& window = Window();
    // Both rows stay selected for both commands, so each command has to pick out its own rows
    // rather than rely on the menu being disabled.
    Select(window, {0, 1});
    // A resend of a moving transfer would reopen its file and drop its connection.
    window.ResendMenuClick();
    EXPECT_EQ(resuming.GetState(), DCC_RESUMING);
    EXPECT_FALSE(resuming.IsSending());
    window.CancelMenuClick();
    // A cancelled transfer ends as DCC_DONE, the state a completed one has too, so a failed row
    // touched by Cancel would lose its error.
    EXPECT_EQ(resuming.GetState(), DCC_DONE);
    EXPECT_EQ(failed.GetState(), DCC_ERROR) << "a failed transfer is not turned into an aborted one";
}

TEST_F(DCCMgrWinTest, TidyUpLeavesOnlyTheUnfinished)
{
    Add(DCC_WAITING, "w1");
    Add(DCC_DONE, "d");
    Add(DCC_ERROR, "e");
    Add(DCC_RESUMING, "w2");
    TDCCMgrWin& window = Window();
    window.TidyUpMenuClick();
    EXPECT_EQ(Files(window), (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(Engine().GetTransfers().size(), 2U);
    EXPECT_TRUE(FileExists(Path("d"))) << "tidying up deletes no file";
}

TEST_F(DCCMgrWinTest, DeleteAsksAboutEachFinishedSelectedRowLastFirst)
{
    struct Case {
        const char* name;
        std::deque<int> answers;
        std::vector<std::string> asked;
        std::vector<std::string> rows;   // afterwards
        std::vector<std::string> files;  // still on the disk
        // Runs inside the first question and may change the transfer list there; when left empty,
        // nothing happens during the question.
        std::function<void(DCCMgrWinTest&)> during = {};
    };
    // Questions go from the last row up, skipping the waiting one. In the first case d3 gets No,
    // d2 Yes and d1 No, so only d2 goes. In the last case the first transfer, d1, is removed while
    // d3 is being asked about; Yes to all then deletes d3 and d2, but the file d1 stays because
    // its row is no longer there.
    const std::vector<Case> cases = {
        {"no, yes, no", {DeleteAsker::No, DeleteAsker::Yes, DeleteAsker::No}, {"d3", "d2", "d1"}, {"d1", "w", "d3"},
         {"d1", "w", "d3"}},
        {"cancel stops", {DeleteAsker::Cancel}, {"d3"}, {"d1", "w", "d2", "d3"}, {"d1", "w", "d2", "d3"}},
        {"yes to all asks once", {DeleteAsker::YesToAll}, {"d3"}, {"w"}, {"w"}},
        {"a row removed meanwhile is skipped", {DeleteAsker::YesToAll}, {"d3"}, {"w"}, {"d1", "w"},
         [](DCCMgrWinTest& test) { test.Engine().Remove(test.Engine().GetTransfers().front().get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add(DCC_DONE, "d1");
        Add(DCC_WAITING, "w");
        Add(DCC_DONE, "d2");
        Add(DCC_ERROR, "d3");
        TDCCMgrWin& window = Window();
        // The asker takes answers off the front, so it works on a copy of the constant case.
        std::deque<int> answers = c.answers;
        std::vector<std::string> asked;
        window.SetAskerFactory([&]() -> std::unique_ptr<DeleteAsker> {
            std::function<void()> during;
            if (c.during)
                during = [&] { c.during(*this); };
            return std::make_unique<ScriptedAsker>(answers, asked, during);
        });
        Select(window, {0, 1, 2, 3});
        window.DeleteFileMenuClick();
        EXPECT_EQ(asked, c.asked) << "the waiting row is never asked about";
        EXPECT_EQ(Files(window), c.rows);
        std::vector<std::string> files;
        // The disk is checked apart from the rows, since a row can go while its file stays. The
        // names are in the order in which the cases list them.
        for (const char* name : {"d1", "w", "d2", "d3"})
            if (FileExists(Path(name)))
                files.emplace_back(name);
        EXPECT_EQ(files, c.files);
        // Empties the list so that the row numbers 0 to 3 fit the next case again.
        Engine().Clear();
    }
}

TEST_F(DCCMgrWinTest, DeleteNeverOffersAFileALiveTransferHolds)
{
    // The failed and the resuming transfer share one path, so deleting the failed row's file would
    // take it from the transfer still under way.
    Add(DCC_ERROR, "held");
    Add(DCC_RESUMING, "held");
    Add(DCC_DONE, "free");
    TDCCMgrWin& window = Window();
    std::deque<int> answers = {DeleteAsker::YesToAll};
    std::vector<std::string> asked;
    window.SetAskerFactory([&]() -> std::unique_ptr<DeleteAsker> {
        return std::make_unique<ScriptedAsker>(answers, asked, std::function<void()>{});
    });
    // The failed row would qualify by its state, but its file is held by the row next to it, so
    // Delete stays disabled until the free file joins the selection.
    Select(window, {0, 1});
    window.UpdateMenus();
    EXPECT_FALSE(window.DeleteFileMenu()->isEnabled());
    Select(window, {0, 1, 2});
    window.UpdateMenus();
    EXPECT_TRUE(window.DeleteFileMenu()->isEnabled());
    window.DeleteFileMenuClick();
    // Yes to all does not reach the held file either: the row is left out before a question is
    // asked, not by the answer given.
    EXPECT_EQ(asked, std::vector<std::string>{"free"});
    EXPECT_EQ(Files(window), (std::vector<std::string>{"held", "held"}));
    EXPECT_TRUE(FileExists(Path("held")));
    EXPECT_FALSE(FileExists(Path("free")));
}

TEST_F(DCCMgrWinTest, ClosingTheWindowDuringTheQuestionEndsTheDelete)
{
    Add(DCC_DONE, "d1");
    Add(DCC_DONE, "d2");
    TDCCMgrWin& window = Window();
    std::deque<int> answers = {DeleteAsker::Yes, DeleteAsker::Yes};
    std::vector<std::string> asked;
    window.SetAskerFactory([&]() -> std::unique_ptr<DeleteAsker> {
        // Destroys the window while its own delete command waits for the answer. When the question
        // returns, the command must neither touch the window nor act on the Yes, so both files and
        // both transfers remain.
        return std::make_unique<ScriptedAsker>(answers, asked, [&] { delete window.parentWidget(); });
    });
    Select(window, {0, 1});
    window.DeleteFileMenuClick();
    // The window reference dangles from here on, so the checks go through Instance() and the
    // engine, which outlives the window.
    EXPECT_EQ(TDCCMgrWin::Instance(), nullptr);
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_TRUE(FileExists(Path("d1")) && FileExists(Path("d2")));
    EXPECT_EQ(Engine().GetTransfers().size(), 2U);
}

TEST_F(DCCMgrWinTest, AReopenedWindowListsEveryTransferInOrder)
{
    Add(DCC_DONE, "a");
    TDCCMgrWin* window = &Window();
    // Added while the window is open, so this row has to arrive through the engine's view; the
    // reopened window further down reads the whole list at once.
    Add(DCC_WAITING, "b");
    EXPECT_EQ(Files(*window), (std::vector<std::string>{"a", "b"}));
    window->parentWidget()->close();
    FreeClosedWindows();
    EXPECT_EQ(TDCCMgrWin::Instance(), nullptr);
    // The engine must have let go of the closed window, as the next transfer is added while no
    // window is open.
    EXPECT_EQ(Engine().GetView(), nullptr);
    Add(DCC_ERROR, "c");
    window = &Window();
    EXPECT_EQ(Files(*window), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(window->Model()->index(0, DCCTransferModel::StatusColumn).data().toString(), "done");
    EXPECT_EQ(window->Model()->index(2, DCCTransferModel::StatusColumn).data().toString(), "error");
}

TEST_F(DCCMgrWinTest, OpenFileOpensTheSelectedRowsPath)
{
    Add(DCC_WAITING, "first");
    Add(DCC_DONE, "my file");
    TDCCMgrWin& window = Window();
    std::vector<QUrl> opened;
    window.SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    // Nothing is selected yet, so this call must open nothing; the single URL expected at the end
    // covers both calls.
    window.OpenFileMenuClick();
    Select(window, {1});
    window.OpenFileMenuClick();
    // The space in the name checks that the path is turned into a URL by the rules for local files
    // rather than pasted together.
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(Path("my file")))});
}

TEST_F(DCCMgrWinTest, TheStatusAndSpeedColumnsShowTheirWholeText)
{
    TDCCMgrWin& window = Window();
    // Measures with the list's own font, so the check follows the font in use. The columns must be
    // strictly wider than the text, as a cell also needs some margin.
    const QFontMetrics metrics(window.List()->font());
    for (const QString& text : {QStringLiteral("connecting"), QStringLiteral("receiving")})
        EXPECT_GT(window.List()->columnWidth(DCCTransferModel::StatusColumn), metrics.horizontalAdvance(text)) << text.toStdString();
    EXPECT_GT(window.List()->columnWidth(DCCTransferModel::SpeedColumn), metrics.horizontalAdvance(QStringLiteral("5298.76 KB/s")));
}

}  // namespace
