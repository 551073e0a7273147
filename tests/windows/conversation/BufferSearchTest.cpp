/*
 * Tests the row matcher alone and then the search dialog and results windows built on it. The
 * window tests open the dialog through the channel's popup menu: Search installs a step that runs
 * inside the modal dialog, and Find fills in the controls and presses OK. A search that finds rows
 * opens a results window under the frame, while one that finds none, or a bad pattern, puts up a
 * message box. AnswerBox therefore has to be set up before Find is called, or the box would wait
 * for an answer.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/BufferSearch.h"
#include "windows/conversation/BufferSearchWin.h"
#include "windows/conversation/SearchResultsWin.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

TEST(BufferSearch, FindsRowsByTextOrPattern)
{
    struct Case {
        std::string what;
        bool regExp;
        std::string row;
        bool found;
    };
    const std::vector<Case> cases{
        {"bob", false, "hi Bob", true},
        {"bob", false, "BOB!", true},
        {"BOB", false, "ask bob", true},
        {"bob", true, "hi Bob", true},
        {"b.b", true, "BOB", true},
        {"^bob$", true, "bob and more", false},
        // Rows are searched with their codes.
        {"hello world", false, "hello\x02 world", false},
        {"hello world", true, "hello\x02 world", false},
        {"hello\x02 world", false, "say hello\x02 world", true},
        {"", false, "anything", false},
        {"", true, "anything", true},
        // Text folds by Unicode's rules on the row as shown; patterns by ASCII.
        {"\xc3\xbc" "ber", false, "\xc3\x9c" "BER alles", true},
        {"\xc3\xa9t\xc3\xa9", false, "\xc3\x89T\xc3\x89", true},
        {"\xce\xb1\xce\xb2", false, "\xce\x91\xce\x92\xce\x93", true},
        {"caf\xe9", false, "CAF\xe9", true},
        {"\xc3\xbc" "ber", false, "\xdc" "ber in Windows-1252", true},
        {"\xc3\xbc" "ber", false, "uber", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + " in " + c.row);
        // ForPattern returns nothing for a pattern that does not compile, while ForText always
        // gives a search. Wrapping the latter in an optional lets both go through the same checks.
        const std::optional<BufferSearch> search = c.regExp ? BufferSearch::ForPattern(c.what)
                                                            : std::optional(BufferSearch::ForText(c.what));
        ASSERT_TRUE(search);
        EXPECT_EQ(search->Matches(c.row), c.found);
    }
    // An open group and a repeat range whose minimum is above its maximum are both refused when
    // the search is made, before any row is looked at.
    EXPECT_FALSE(BufferSearch::ForPattern("(unclosed"));
    EXPECT_FALSE(BufferSearch::ForPattern("a{2,1}"));
}

TEST(BufferSearch, ARowThatRunsIntoTheMatchLimitIsNotFound)
{
    // Either branch of (a|a) can take each a, so 500 of them without a digit give about 2^500 ways
    // to try. The matcher has to give up at its limit, and the row then counts as not found.
    // "aaa1" matches at once and shows that the pattern itself works.
    const std::optional<BufferSearch> search = BufferSearch::ForPattern("(a|a)*\\d");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->Matches("aaa1"));
    EXPECT_FALSE(search->Matches(std::string(500, 'a')));
}

class BufferSearchWindows : public ConversationFixture {
protected:
    BufferSearchWindows() { RegisterBufferSearch(); }
    // The registration is kept outside the fixture, so it is cleared here and does not carry over
    // into the next test.
    ~BufferSearchWindows() override { RegisteredWindows().bufferSearch = {}; }

    // The search dialog on the channel's view, run by its menu.
    void Search(TChanWin& chan, const std::function<void(TBufferSearchWin&)>& step)
    {
        bool ran = false;
        // The step is installed before the menu item is triggered, because trigger returns only
        // after the modal dialog has closed. The flag shows that the dialog really opened;
        // otherwise the checks inside a step could be skipped unnoticed.
        WhenModal<TBufferSearchWin>([&](TBufferSearchWin& dialog) {
            ran = true;
            step(dialog);
        });
        QAction* item = MenuItem(chan.ChanPopup(), "Search...");
        ASSERT_NE(item, nullptr);
        // The menu is never popped up, so the signal that precedes showing it is sent by hand
        // before the item's enabled state is read.
        emit chan.ChanPopup()->aboutToShow();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(ran);
    }

    static void Find(TBufferSearchWin& dialog, const QString& text, bool regExp)
    {
        dialog.TextToFind()->setText(text);
        dialog.RegExp()->setChecked(regExp);
        // The click runs the whole search, including any message box, before it returns. A caller
        // can look at the dialog's state straight afterwards.
        dialog.OkButton()->click();
    }

    // Answers the next message box, noting its text.
    static void AnswerBox(QString& text)
    {
        WhenModal<QMessageBox>([&text](QMessageBox& box) {
            text = box.text();
            box.accept();
        });
    }

    std::vector<TSearchResultsWin*> Results() const
    {
        // Children come in the order they were added to the frame, so the front is the oldest
        // results window and the back the newest.
        const QList<TSearchResultsWin*> found = frame.findChildren<TSearchResultsWin*>(Qt::FindDirectChildrenOnly);
        return {found.begin(), found.end()};
    }

    static std::vector<std::string> Rows(const TIRCList& view)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < view.RowCount(); ++i) {
            const IRCListRow& row = *view.GetRow(i);
            // Time, nick, text and kind are joined into one string, so one comparison covers the
            // whole row and its place in the list.
            rows.push_back(row.Timestamp() + " " + row.Nick() + " " + row.Text() + " "
                           + std::to_string(static_cast<int>(row.Kind())));
        }
        return rows;
    }
};

TEST_F(BufferSearchWindows, FoundRowsOpenInAResultsWindow)
{
    TChanWin* chan = Join("#t", "me bob");
    // The channel's clock and the dialog's clock below are set to different times. A copied row
    // that kept the channel's 01:02:03 would not match the expected 04:05:06.
    chan->View()->SetClock([] { return QDateTime(QDate(2024, 1, 2), QTime(1, 2, 3)); });
    Feed(":Bob!b@h PRIVMSG #t :hello, I am bob");
    Feed(":ann!a@h PRIVMSG #t :nothing");
    Feed(":ann!a@h NOTICE #t :BOB, are you there?");
    ASSERT_TRUE(Results().empty());
    Search(*chan, [](TBufferSearchWin& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buffer search"));
        dialog.SetClock([] { return QDateTime(QDate(2024, 1, 2), QTime(4, 5, 6)); });
        Find(dialog, QStringLiteral("bob"), false);
    });
    ASSERT_EQ(Results().size(), 1u);
    TSearchResultsWin& results = *Results().front();
    EXPECT_EQ(results.windowTitle(), QStringLiteral("Search results for \"bob\""));
    EXPECT_TRUE(results.isWindow());
    EXPECT_TRUE(results.testAttribute(Qt::WA_DeleteOnClose));
    // The nick as the channel showed it, not decorated again; the kind
    // kept; the time of the search.
    const IRCListRow& bobRow = *chan->View()->GetRow(chan->View()->RowCount() - 3);
    // Three messages were fed, so bob's is third from the end and ann's notice is last. The row
    // between them does not contain "bob" and must be missing from the results.
    const IRCListRow& annRow = *chan->View()->GetRow(chan->View()->RowCount() - 1);
    ASSERT_EQ(bobRow.Text(), "hello, I am bob");
    EXPECT_NE(bobRow.Nick(), "Bob");
    EXPECT_NE(annRow.Kind(), bobRow.Kind());
    const auto shown = [](const IRCListRow& row) {
        return "04:05:06 " + row.Nick() + " " + row.Text() + " " + std::to_string(static_cast<int>(row.Kind()));
    };
    EXPECT_EQ(Rows(*results.View()), (std::vector<std::string>{shown(bobRow), shown(annRow)}));
    EXPECT_TRUE(results.View()->Options() & TIRCList::kShowNick);
    EXPECT_TRUE(results.View()->Options() & TIRCList::kShowTimestamp);
    EXPECT_NE(MenuItem(results.PopupMenu(), "Save buffer..."), nullptr);

    // A caseless pattern finds the same rows.
    Search(*chan, [](TBufferSearchWin& dialog) { Find(dialog, QStringLiteral("^b.b"), true); });
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(Results().back()->View()->RowCount(), 1);
    QPointer<TSearchResultsWin> closed = Results().front();
    closed->close();
    // Closing only posts the deletion. Delivering the deferred deletes here frees the window now,
    // and the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

TEST_F(BufferSearchWindows, NothingFoundShowsNoResults)
{
    TChanWin* chan = Join("#t", "me bob");
    Feed(":bob!b@h PRIVMSG #t :hello\x02 world");
    // The row has a bold code between "hello" and the blank, so neither the plain text nor the
    // pattern matches it. Both ways must end with the same message and a closed dialog.
    for (const bool regExp : {false, true}) {
        QString message;
        bool stillOpen = true;
        Search(*chan, [&](TBufferSearchWin& dialog) {
            AnswerBox(message);
            Find(dialog, QStringLiteral("hello world"), regExp);
            stillOpen = dialog.isVisible();
        });
        EXPECT_EQ(message, QStringLiteral("No results")) << regExp;
        EXPECT_FALSE(stillOpen);
        EXPECT_TRUE(Results().empty());
    }
}

TEST_F(BufferSearchWindows, InvalidPatternKeepsTheDialogOpen)
{
    TChanWin* chan = Join("#t", "me bob");
    Feed(":bob!b@h PRIVMSG #t :(hello");
    QString message;
    QString textAfter;
    bool openAfter = false;
    Search(*chan, [&](TBufferSearchWin& dialog) {
        AnswerBox(message);
        Find(dialog, QStringLiteral("(hello"), true);
        // Read inside the step, right after the box was answered, because the second Find closes
        // the dialog.
        openAfter = dialog.isVisible();
        textAfter = dialog.TextToFind()->text();
        // The same text searched plainly is found.
        Find(dialog, QStringLiteral("(hello"), false);
    });
    EXPECT_EQ(message, QStringLiteral("Unparsable regular expression!"));
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(textAfter, QStringLiteral("(hello"));
    EXPECT_EQ(Results().size(), 1u);
}

TEST_F(BufferSearchWindows, AFullViewOfCostlyRowsIsSearchedWithinTheLimit)
{
    TChanWin* chan = Join("#t", "me bob");
    const std::string row(500, 'a');
    // Each row alone drives the pattern into the match limit, so the cost of a search is at most
    // the number of rows times that limit. Rows are added straight to the view to fill it to its
    // maximum.
    for (int i = 0; i < TIRCList::kMaxRows; ++i)
        chan->View()->AddRow("bob", row, EvMessage);
    QString message;
    Search(*chan, [&](TBufferSearchWin& dialog) {
        AnswerBox(message);
        Find(dialog, QStringLiteral("(a|a)*\\d"), true);
    });
    EXPECT_EQ(message, QStringLiteral("No results"));
    EXPECT_TRUE(Results().empty());
}

TEST_F(BufferSearchWindows, TheSearchDialogGoesWithItsWindow)
{
    QPointer<TChanWin> chan = Join("#t", "me bob");
    // The step never presses OK or Cancel. The PART of the own nick closes the channel window, and
    // that has to end the dialog too, or the trigger in Search would not return.
    Search(*chan, [this](TBufferSearchWin& dialog) {
        dialog.TextToFind()->setText(QStringLiteral("x"));
        Feed(":me!me@my.host PART #t :bye");
    });
    EXPECT_TRUE(chan.isNull());
    EXPECT_TRUE(Results().empty());
}

}  // namespace
