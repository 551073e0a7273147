/*
 * Checks the raw traffic window's bounded line store, its text display and its save format, and
 * the captions the About window takes from a version table. Lines go in through AddLine and come
 * back two ways: as bytes through Lines and SaveLines, and as text blocks through the
 * QPlainTextEdit. Display() has to bring that text up to date even for a hidden window or while
 * lines wait for the pacer, so tests about hiding or pacing fetch the widget with findChild
 * instead.
 */
#include "settings/VersionInfo.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FakePaceTimer.h"
#include "windows/frame/AboutWin.h"
#include "windows/frame/RawWin.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Contents(const std::string& path)
{
    // Binary mode keeps each CR, which the save tests compare byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RawWin, KeepsTheLast500Lines)
{
    TRawWin raw;
    for (int i = 1; i <= 501; ++i)
        raw.AddLine("line " + std::to_string(i));
    ASSERT_EQ(raw.Lines().size(), 500u);
    EXPECT_EQ(raw.Lines().front(), "line 2");
    EXPECT_EQ(raw.Lines().back(), "line 501");
    EXPECT_EQ(raw.Display()->blockCount(), 500);
    EXPECT_EQ(raw.Display()->document()->firstBlock().text(), QStringLiteral("line 2"));
    EXPECT_EQ(raw.Display()->document()->lastBlock().text(), QStringLiteral("line 501"));
}

TEST(RawWin, ClearThenOneLine)
{
    TRawWin raw;
    raw.AddLine("a");
    raw.AddLine("b");
    // Clearing must leave no empty block behind, or the text after the next line would read "\nc"
    // rather than "c".
    raw.Button1Click();
    raw.AddLine("c");
    EXPECT_EQ(raw.Lines(), std::deque<std::string>{"c"});
    EXPECT_EQ(raw.Display()->toPlainText(), QStringLiteral("c"));
}

TEST(RawWin, SavesTheBytesAsReceived)
{
    TempDir dir;
    TRawWin raw;
    // The bytes E9, 93 and 94 are not valid UTF-8 here. The display has to read them as
    // Windows-1252, giving é and curly quotes, while the saved file must hold the same bytes that
    // came in.
    const std::string cp1252 = ":n!u@h PRIVMSG #c :caf\xE9 \x93quoted\x94";
    raw.AddLine(":irc 001 me :Welcome");
    raw.AddLine(cp1252);
    // A bare CR inside a line must not start a fourth block, and it goes to the file unchanged.
    raw.AddLine("with\rcarriage return");
    EXPECT_EQ(raw.Display()->blockCount(), 3);
    EXPECT_EQ(raw.Display()->document()->findBlockByNumber(1).text(),
              QString::fromUtf8(":n!u@h PRIVMSG #c :caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"));
    const std::string file = dir.Path() + "/rawlog.txt";
    ASSERT_TRUE(raw.SaveLines(file));
    EXPECT_EQ(Contents(file), ":irc 001 me :Welcome\r\n" + cp1252 + "\r\nwith\rcarriage return\r\n");
}

// A hidden window keeps bytes only; showing it builds the display from them.
TEST(RawWin, LinesReceivedWhileHiddenAppearWhenShown)
{
    TempDir dir;
    TRawWin raw;
    auto* display = raw.findChild<QPlainTextEdit*>();
    for (int i = 1; i <= 600; ++i)
        raw.AddLine("line " + std::to_string(i));
    EXPECT_TRUE(display->toPlainText().isEmpty()) << "nothing laid out while hidden";
    const std::string hidden = dir.Path() + "/hidden.txt";
    ASSERT_TRUE(raw.SaveLines(hidden));

    raw.show();
    EXPECT_EQ(display->blockCount(), 500);
    EXPECT_EQ(display->document()->firstBlock().text(), QStringLiteral("line 101"));
    EXPECT_EQ(display->document()->lastBlock().text(), QStringLiteral("line 600"));
    const std::string shown = dir.Path() + "/shown.txt";
    ASSERT_TRUE(raw.SaveLines(shown));
    EXPECT_EQ(Contents(shown), Contents(hidden));
    EXPECT_EQ(Contents(shown).substr(0, 10), "line 101\r\n");
}

TEST(RawWin, WhileShownLinesAreAppendedAtThePacersTimes)
{
    TRawWin raw;
    auto owned = std::make_unique<FakePaceTimer>();
    // The window takes ownership of the timer, so a plain pointer is kept to fire it by hand.
    FakePaceTimer* timer = owned.get();
    raw.SetPaceTimer(std::move(owned));
    auto* display = raw.findChild<QPlainTextEdit*>();
    raw.AddLine("before");
    raw.show();
    raw.AddLine("first");
    raw.AddLine("second");
    raw.AddLine("third");
    EXPECT_EQ(display->toPlainText(), QStringLiteral("before\nfirst")) << "the first at once, the rest wait";
    timer->Fire();
    EXPECT_EQ(display->toPlainText(), QStringLiteral("before\nfirst\nsecond\nthird"));
    // Lines "more 200" to "more 699" are the last 500, so everything shown earlier has to scroll
    // out in this one firing.
    for (int i = 0; i < 700; ++i)
        raw.AddLine("more " + std::to_string(i));
    timer->Fire();
    EXPECT_EQ(display->blockCount(), 500);
    EXPECT_EQ(display->document()->firstBlock().text(), QStringLiteral("more 200"));
}

// Characters that end a line or start a block in the display are shown as
// signs, so each received line stays one block and the display keeps the
// same lines as Save... writes.
TEST(RawWin, EachLineIsOneBlockWhateverItHolds)
{
    struct Case {
        const char* what;
        std::string line;
        QString shown;
    };
    // The literals are split before "b" because b is a hex digit and would otherwise be read as
    // part of the escape.
    const Case cases[] = {
        {"carriage return", "a\rb", QStringLiteral("a\u240Db")},
        {"line feed", "a\nb", QStringLiteral("a\u240Ab")},
        {"line separator", "a\xE2\x80\xA8" "b", QStringLiteral("a\u2424b")},
        {"paragraph separator", "a\xE2\x80\xA9" "b", QStringLiteral("a\u2424b")},
        {"U+FDD0", "a\xEF\xB7\x90" "b", QStringLiteral("a\uFFFDb")},
        {"U+FDD1", "a\xEF\xB7\x91" "b", QStringLiteral("a\uFFFDb")},
        {"all of them", "\r\xE2\x80\xA9\xEF\xB7\x90\xEF\xB7\x91\xE2\x80\xA8", QStringLiteral("\u240D\u2424\uFFFD\uFFFD\u2424")},
    };
    for (const Case& c : cases) {
        TRawWin raw;
        raw.show();
        raw.AddLine("before");
        // Of the 602 lines the last 500 stay: 499 copies of the case and "after". A copy that
        // split into two blocks would leave a fragment at block 0.
        for (int i = 0; i < 600; ++i)
            raw.AddLine(c.line);
        raw.AddLine("after");
        QPlainTextEdit* display = raw.Display();
        EXPECT_EQ(display->blockCount(), 500) << c.what;
        EXPECT_EQ(display->document()->findBlockByNumber(0).text(), c.shown) << c.what;
        EXPECT_EQ(display->document()->lastBlock().text(), QStringLiteral("after")) << c.what;
        EXPECT_EQ(raw.Lines().back(), "after") << c.what;
    }
}

TEST(AboutWin, ShowsTheVersion)
{
    // Each number packs two parts, the first in the high 16 bits: 2 and 3 read as v2.3, 4 and 5 as
    // Release 4 Build 5.
    const VersionTable table{(2u << 16) | 3u, (4u << 16) | 5u, {"040904E4"},
                             {{"040904E4", {{"ProductName", "Velko"}, {"LegalCopyright", "(C) The authors"}}}}};
    const VersionInfo version(table);
    TAboutWin about(version);
    EXPECT_EQ(about.Ver()->text(), QStringLiteral("v2.3"));
    EXPECT_EQ(about.Build()->text(), QStringLiteral("Release: 4 Build: 5"));
    EXPECT_EQ(about.Legal()->text(), QStringLiteral("Legal: (C) The authors"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    // The product name joins the title only when the window is shown.
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About - Velko"));
    EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
