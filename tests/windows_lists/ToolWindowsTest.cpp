/*
 * Takes five tool windows through the same cycle from the menu: the command opens a window, a
 * second trigger keeps that one, closing clears its global pointer, and the next trigger opens a
 * window again.
 */
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/lists/FavouritesWin.h"
#include "windows/lists/IgnoreWin.h"
#include "windows/lists/NotifyWin.h"
#include "windows/lists/URLCatcherWin.h"
#include "windows/options/OptionsWin.h"

#include <functional>

TEST_F(ListsFixture, EachMenuCommandOpensOneWindowAndANewOneAfterClosing)
{
    const MainMenuActions& actions = frame.Actions();
    struct Case {
        const char* what;
        QAction* item;
        // Reads the global pointer again at each call, so it gives null after a close and not the
        // address of the closed window.
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"options", actions.options, [] { return OptionsWin.data(); }},
        {"ignore list", actions.ignoreList, [] { return IgnoreWin.data(); }},
        {"notifications", actions.notifications, [] { return NotifyWin.data(); }},
        {"URL catcher", actions.urlCatcher, [] { return URLCatcherWin.data(); }},
        {"favourites", actions.favourites, [] { return FavouritesWin.data(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.item->isEnabled());
        c.item->trigger();
        QWidget* window = c.open();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isWindow());
        c.item->trigger();
        EXPECT_EQ(c.open(), window);
        window->close();
        EXPECT_EQ(c.open(), nullptr);
        // Closing has only scheduled the deletion; the old window is freed here, before the same
        // command opens the next one.
        FreeClosedWindows();
        c.item->trigger();
        ASSERT_NE(c.open(), nullptr);
        c.open()->close();
    }
}
