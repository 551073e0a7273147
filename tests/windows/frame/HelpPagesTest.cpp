/*
 * Triggers the Help menu's page items and checks what happens when the desktop can or can't open
 * the address. The fixture installs a desktop whose opener records each address and returns
 * `opens`, so no browser is started. A failure must be told in the active conversation, or in a
 * message box when there is no window; a success says nothing.
 */
#include "settings/LinkGate.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/frame/WebPages.h"
#include "windows/view/LinkDesktopQt.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The Help menu's page items, by the captions that lead to them.
const struct {
    std::vector<const char*> path;
    const char* address;
} kPages[] = {
    {{"&Help", "Velko on the &web", "&Homepage..."}, kHomePage},
    {{"&Help", "Velko on the &web", "&Mailing list archive..."}, kMailingListPage},
    {{"&Help", "Velko on the &web", "&Lumiko website..."}, kLumikoPage},
    {{"&Help", "&Send a gift to the author..."}, kGiftPage},
    {{"&Help", "&Report a bug/submit a suggestion..."}, kBugPage},
};

// Goes down one menu level per caption, comparing the full text with its ampersands and dots. A
// caption that isn't found, or an empty path, gives null.
QAction* MenuItem(const QMenuBar& bar, const std::vector<const char*>& path)
{
    QList<QAction*> actions = bar.actions();
    QAction* found = nullptr;
    for (const char* caption : path) {
        found = nullptr;
        for (QAction* action : actions)
            if (action->text() == QString::fromUtf8(caption))
                found = action;
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

// A desktop whose opener fails or succeeds as told.
class HelpPages : public testing::Test {
protected:
    HelpPages()
        : frame(QuietSetup(&queries)), desktop([this](const QUrl& url) {
              opened.push_back(url.toString().toStdString());
              return opens;
          })
    {
        InstallLinkDesktop(&desktop);
        frame.show();
    }
    // The installed pointer is withdrawn before the members are destroyed; `desktop` is declared
    // last and so goes first, while the frame still exists.
    ~HelpPages() override { InstallLinkDesktop(nullptr); }

    void Trigger(const std::vector<const char*>& path)
    {
        // A failed assertion here leaves only this helper; the calling test goes on.
        QAction* item = MenuItem(*frame.menuBar(), path);
        ASSERT_NE(item, nullptr) << path.back();
        item->trigger();
    }

    SilentQueries queries;
    TMainWin frame;
    bool opens = false;
    std::vector<std::string> opened;
    LinkDesktopQt desktop;
};

}  // namespace

TEST_F(HelpPages, APageThatCannotOpenSaysSoInTheActiveWindow)
{
    auto* window = new RecordingConversation(nullptr, WindowBarKind::Query, "bob");
    frame.AddChild(window)->show();
    Activate(window);
    for (const auto& page : kPages) {
        window->lines.clear();
        opened.clear();
        Trigger(page.path);
        EXPECT_EQ(opened, std::vector<std::string>{page.address});
        ASSERT_EQ(window->lines.size(), 1u) << page.address;
        // The reason after the colon isn't fixed, so the test compares the start and asks only
        // that something follows.
        const std::string start = std::string("Cannot open ") + page.address + ": ";
        EXPECT_EQ(window->lines[0].text.substr(0, start.size()), start) << window->lines[0].text;
        EXPECT_GT(window->lines[0].text.size(), start.size()) << "a reason follows";
        EXPECT_EQ(window->lines[0].kind, EvError);
    }

    opens = true;
    opened.clear();
    window->lines.clear();
    for (const auto& page : kPages)
        Trigger(page.path);
    EXPECT_EQ(opened.size(), std::size(kPages));
    EXPECT_TRUE(window->lines.empty());
}

TEST_F(HelpPages, WithoutAWindowABoxSaysSo)
{
    Trigger(kPages[0].path);
    // The trigger has already returned, so the box must have been shown without waiting for an
    // answer. It is looked for among the top-level widgets.
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
            box = shown;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Cannot open ") + QString::fromLatin1(kHomePage) + QStringLiteral(": ")))
        << box->text().toStdString();
    box->close();
}
