/*
 * Checks that the raw window's stored lines and its display stay in step, both when the oldest
 * line drops out and after clearing, and that saving writes the stored bytes, not the decoded text
 * on display. The about window is fed a version table built by hand, and its labels and titles are
 * compared with it.
 */
#include "settings/VersionInfo.h"
#include "tests/support/TempHome.h"
#include "windows/AboutWin.h"
#include "windows/RawWin.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Contents(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which then fails the caller's
    // comparison.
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
    // ASSERT rather than EXPECT, since front() and back() below need a deque that is not empty.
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
    raw.Button1Click();
    raw.AddLine("c");
    EXPECT_EQ(raw.Lines(), std::deque<std::string>{"c"});
    EXPECT_EQ(raw.Display()->toPlainText(), QStringLiteral("c"));
}

TEST(RawWin, SavesTheBytesAsReceived)
{
    TempDir dir;
    TRawWin raw;
    // In Windows-1252, E9 is an accented e and 93 and 94 are curly quotes. The display must show
    // them as those characters, the file must keep the single bytes.
    const std::string cp1252 = ":n!u@h PRIVMSG #c :caf\xE9 \x93quoted\x94";
    raw.AddLine(":irc 001 me :Welcome");
    raw.AddLine(cp1252);
    // A lone CR inside a line must not start a new block: three lines stay three blocks.
    raw.AddLine("with\rcarriage return");
    EXPECT_EQ(raw.Display()->blockCount(), 3);
    EXPECT_EQ(raw.Display()->document()->findBlockByNumber(1).text(),
              QString::fromUtf8(":n!u@h PRIVMSG #c :caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"));
    const std::string file = dir.Path() + "/rawlog.txt";
    ASSERT_TRUE(raw.SaveLines(file));
    EXPECT_EQ(Contents(file), ":irc 001 me :Welcome\r\n" + cp1252 + "\r\nwith\rcarriage return\r\n");
}

TEST(AboutWin, ShowsTheVersion)
{
    // Each number packs two 16-bit halves: (2 << 16) | 3 is shown as v2.3, and the second gives
    // release 4 and build 5.
    const VersionTable table{(2u << 16) | 3u, (4u << 16) | 5u, {"040904E4"},
                             {{"040904E4", {{"ProductName", "Velko"}, {"LegalCopyright", "(C) The authors"}}}}};
    const VersionInfo version(table);
    TAboutWin about(version);
    EXPECT_EQ(about.Ver()->text(), QStringLiteral("v2.3"));
    EXPECT_EQ(about.Build()->text(), QStringLiteral("Release: 4 Build: 5"));
    EXPECT_EQ(about.Legal()->text(), QStringLiteral("Legal: (C) The authors"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    about.show();
    // The product name joins the title only once the window is shown.
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About - Velko"));
    EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
