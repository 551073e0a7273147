/*
 * Double-clicks links in a conversation view and checks that a link which cannot be opened leaves
 * one error row there, while one that opens leaves none. The fixture installs a desktop opener
 * that records URLs and returns the flag a test sets, so no real program starts through it. A
 * further test goes through the browser setting instead, and the last one drives LinkFailureReport
 * without a view.
 */
#include "settings/LinkGate.h"
#include "settings/Prefs.h"
#include "tests/windows/ViewFixture.h"
#include "windows/view/LinkDesktopQt.h"

#include <QUrl>

#include <vector>

namespace {

// The desktop's opener stood in for: it fails or succeeds as told and
// records what it was given.
class LinkFailure : public ViewTest {
protected:
    LinkFailure() : desktop([this](const QUrl& url) {
        opened.push_back(url.toString());
        return opens;
    })
    {
        InstallLinkDesktop(&desktop);
    }
    // Runs before the members are destroyed, so the opener is uninstalled while desktop still
    // exists.
    ~LinkFailure() override { InstallLinkDesktop(nullptr); }

    std::vector<std::string> ErrorRows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; const IRCListRow* row = view->GetRow(i); ++i)
            if (row->Kind() == EvError)
                rows.push_back(row->Text());
        return rows;
    }

    bool opens = false;
    std::vector<QString> opened;
    LinkDesktopQt desktop;
};

}  // namespace

TEST_F(LinkFailure, ALinkThatCannotBeOpenedSaysSoOnceInTheView)
{
    const struct {
        const char* text;
        const char* link;
    } cases[] = {
        {"see https://example.org/a", "https://example.org/a"},
        {"see www.example.org", "http://www.example.org"},
        {"mail bob@example.org", "mailto:bob@example.org"},
    };
    for (const auto& c : cases) {
        view->Clear();
        opened.clear();
        view->AddRow("bob", c.text, EvMessage);
        DoubleClick(view.get(), AtColumn(6, LineY(0)));
        ASSERT_EQ(opened, std::vector<QString>{QString::fromLatin1(c.link)}) << c.text;
        const std::vector<std::string> errors = ErrorRows();
        ASSERT_EQ(errors.size(), 1u) << c.text;
        // Only the start is compared, since the reason's wording is left open; the size check then
        // makes sure some reason follows.
        const std::string start = std::string("Cannot open ") + c.link + ": ";
        EXPECT_EQ(errors.front().substr(0, start.size()), start) << errors.front();
        EXPECT_GT(errors.front().size(), start.size()) << "a reason follows";
    }
}

TEST_F(LinkFailure, ALinkThatOpensPrintsNothing)
{
    opens = true;
    view->AddRow("bob", "see https://example.org/a", EvMessage);
    DoubleClick(view.get(), AtColumn(6, LineY(0)));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(ErrorRows().empty());
}

TEST_F(LinkFailure, ABrowserThatCannotStartSaysSoInTheView)
{
    const std::string browser = Preferences.GetBrowser();
    const bool newBrowser = Preferences.GetURLNewBrowser();
    Preferences.SetBrowser("/nonexistent/velko-browser --new-window");
    Preferences.SetURLNewBrowser(true);
    view->AddRow("bob", "see http://example.org/a", EvMessage);
    DoubleClick(view.get(), AtColumn(6, LineY(0)));
    // Preferences outlives the test, so the old values go back before the checks: a failing ASSERT
    // returns at once and would skip a later restore.
    Preferences.SetBrowser(browser);
    Preferences.SetURLNewBrowser(newBrowser);
    EXPECT_TRUE(opened.empty()) << "the browser setting, not the desktop";
    const std::vector<std::string> errors = ErrorRows();
    ASSERT_EQ(errors.size(), 1u);
    const std::string start = "Cannot open http://example.org/a: ";
    EXPECT_EQ(errors.front().substr(0, start.size()), start) << errors.front();
    EXPECT_GT(errors.front().size(), start.size()) << "a reason follows";
}

TEST(LinkFailureReport, TheInnermostReportIsTold)
{
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    {
        const LinkFailureReport first([&](const QString& line) { outer.push_back(line.toStdString()); });
        {
            const LinkFailureReport second([&](const QString& line) { inner.push_back(line.toStdString()); });
            // With both reports alive "one" reaches second; once its block ends, "two" falls back
            // to first.
            LinkFailureReport::Tell(QStringLiteral("one"));
        }
        LinkFailureReport::Tell(QStringLiteral("two"));
    }
    EXPECT_EQ(inner, std::vector<std::string>{"one"});
    EXPECT_EQ(outer, std::vector<std::string>{"two"});
}
