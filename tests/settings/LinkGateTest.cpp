/*
 * Checks which links may be opened and what then opens them, the desktop or a configured browser
 * program. A RecordingDesktop takes the place of the real one: it notes each question and each
 * opened URL and gives the answer a test has set. The LinkGate fixture installs it for the length
 * of a test. BrowserStandIn builds on that fixture with a shell script that records its arguments,
 * so the tests can compare the exact argument list of a started program.
 */
#include "platform/AtomicFile.h"
#include "settings/LinkGate.h"
#include "settings/Prefs.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

class RecordingDesktop : public LinkDesktop {
public:
    bool answer = false;
    bool uninstallWhileAsking = false;
    std::vector<QString> asked;
    std::vector<QString> opened;

    bool ConfirmOpen(const QString& link) override
    {
        asked.push_back(link);
        // Removes the desktop in the middle of its own question, so the caller comes back with a
        // yes but with no desktop left to open the link.
        if (uninstallWhileAsking)
            InstallLinkDesktop(nullptr);
        return answer;
    }
    void OpenWithDesktop(const QUrl& url) override { opened.push_back(url.toString(QUrl::FullyEncoded)); }
};

class LinkGate : public testing::Test {
protected:
    LinkGate() { InstallLinkDesktop(&desktop); }
    // Uninstalling here, before the member desktop is destroyed, keeps the installed pointer from
    // dangling.
    ~LinkGate() override { InstallLinkDesktop(nullptr); }

    RecordingDesktop desktop;
};

}  // namespace

TEST_F(LinkGate, SchemeRule)
{
    struct Case {
        const char* link;
        bool userSaysYes;
        bool asked;
        const char* opened;  // nullptr: nothing opens
    };
    // Web, ftp and mailto links open unasked, and other schemes need a yes. Links without a
    // scheme, with a raw space or quote, or with a broken escape such as %zz are dropped without a
    // question, even though the user would say yes.
    const Case cases[] = {
        {"http://example.org/a?b=1&c=2", false, false, "http://example.org/a?b=1&c=2"},
        {"HTTPS://Example.org/", false, false, "https://example.org/"},
        {"ftp://ftp.example.org/pub", false, false, "ftp://ftp.example.org/pub"},
        {"mailto:someone@example.org", false, false, "mailto:someone@example.org"},
        {"irc://irc.example.org/#chan", false, true, nullptr},
        {"irc://irc.example.org/#chan", true, true, "irc://irc.example.org/#chan"},
        {"file:///etc/passwd", false, true, nullptr},
        {"javascript:alert(1)", false, true, nullptr},
        {"example.org/page", true, false, nullptr},
        {"www.example.org", true, false, nullptr},
        {"http://example.org/a b", true, false, nullptr},
        {"http://example.org/\"x\"", true, false, nullptr},
        {"http://example.org/%zz", true, false, nullptr},
        {"", true, false, nullptr},
    };
    for (const Case& c : cases) {
        desktop.asked.clear();
        desktop.opened.clear();
        desktop.answer = c.userSaysYes;
        OpenLinkWithDesktop(c.link);
        EXPECT_EQ(desktop.asked.size(), c.asked ? 1u : 0u) << c.link;
        if (c.asked && !desktop.asked.empty()) {
            EXPECT_EQ(desktop.asked.front(), QString::fromUtf8(c.link)) << "the whole link is shown";
        }
        if (c.opened) {
            ASSERT_EQ(desktop.opened.size(), 1u) << c.link;
            EXPECT_EQ(desktop.opened.front(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(desktop.opened.empty()) << c.link;
        }
    }
}

TEST_F(LinkGate, WithoutDesktopOnlyTheUsualSchemesPass)
{
    InstallLinkDesktop(nullptr);
    EXPECT_TRUE(PassLinkGate("http://example.org/").has_value());
    EXPECT_FALSE(PassLinkGate("irc://irc.example.org/").has_value());
    OpenLinkWithDesktop("http://example.org/");
    EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(LinkGate, DesktopGoneDuringConfirmationOpensNothing)
{
    desktop.answer = true;
    desktop.uninstallWhileAsking = true;
    OpenLinkWithDesktop("irc://irc.example.org/");
    EXPECT_EQ(desktop.asked.size(), 1u);
    EXPECT_TRUE(desktop.opened.empty());
}

namespace {

// A stand-in browser that writes its arguments, NUL-separated, to a file.
class BrowserStandIn : public LinkGate {
protected:
    BrowserStandIn()
    {
        // The space in the folder name means this program can only be configured in quotes.
        const std::filesystem::path folder = std::filesystem::path(dir_.Path()) / "my browser";
        std::filesystem::create_directory(folder);
        quotedProgram_ = (folder / "browse").string();
        plainProgram_ = dir_.Path() + "/browse";
        output_ = dir_.Path() + "/argv.out";
        // The script writes to a temporary name and renames it at the end, so once the output file
        // exists it is complete.
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + output_
            + ".tmp'\nmv '" + output_ + ".tmp' '" + output_ + "'\n";
        for (const std::string& program : {quotedProgram_, plainProgram_}) {
            EXPECT_TRUE(WriteFileAtomically(program, script, 0755));
            chmod(program.c_str(), 0755);
        }
        prefs.SetURLNewBrowser(true);
    }

    // The arguments of the next run, or nothing when no run came.
    std::optional<std::vector<std::string>> ArgumentsOfRun(std::string_view link, int waitMs = 5000)
    {
        // Output of an earlier run would otherwise pass for the run awaited below.
        std::filesystem::remove(output_);
        prefs.OpenURL(link);
        if (!WaitUntil([&] { return std::filesystem::exists(output_); }, waitMs))
            return std::nullopt;
        std::string content;
        EXPECT_TRUE(ReadWholeFile(output_, content));
        std::vector<std::string> arguments;
        // Splits at the NULs: "a\0b c\0" gives "a" and "b c". The loop relies on a NUL after the
        // last argument too, which the script's printf writes.
        for (std::size_t start = 0; start < content.size();) {
            const std::size_t end = content.find('\0', start);
            arguments.push_back(content.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }

    TPrefs prefs;
    std::string quotedProgram_;
    std::string plainProgram_;

private:
    TempDir dir_;
    std::string output_;
};

using Args = std::vector<std::string>;

}  // namespace

TEST_F(BrowserStandIn, LinkIsTheLastArgumentAlone)
{
    // A shell would split or expand this link at &, $( ), ; and the quotes, so receiving it
    // unchanged shows that none took part.
    const std::string link = "http://example.org/a?b=1&c=$(id);x'y'";
    struct Case {
        std::string browser;
        Args expected;
    };
    // The cases cover a quoted program, a bare one, a quote that is never closed, and extra
    // arguments between stray blanks. "%1" is no placeholder: it is passed on as it stands and the
    // link still comes last.
    const Case cases[] = {
        {"\"" + quotedProgram_ + "\" --new-window", {"--new-window", link}},
        {plainProgram_, {link}},
        {"\"" + quotedProgram_, {link}},
        {"  " + plainProgram_ + " --profile \"my profile\" %1  ", {"--profile", "my profile", "%1", link}},
    };
    for (const Case& c : cases) {
        prefs.SetBrowser(c.browser);
        EXPECT_EQ(ArgumentsOfRun(link), c.expected) << c.browser;
    }
}

TEST_F(BrowserStandIn, RefusedLinksStartNothing)
{
    prefs.SetBrowser(plainProgram_);
    // No run is expected, so this waits out the full 300 ms; the default of 5000 is for runs that
    // should come.
    EXPECT_EQ(ArgumentsOfRun("irc://irc.example.org/", 300), std::nullopt);
    EXPECT_EQ(desktop.asked.size(), 1u);
    EXPECT_EQ(ArgumentsOfRun("http://example.org/a b", 300), std::nullopt);
    desktop.answer = true;
    EXPECT_EQ(ArgumentsOfRun("irc://irc.example.org/"), (Args{"irc://irc.example.org/"}));
    EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(BrowserStandIn, WithoutBrowserOrFlagTheDesktopOpens)
{
    // A browser of blanks counts as none, so the first link goes to the desktop; the second does
    // because the flag is off.
    prefs.SetBrowser("   ");
    prefs.OpenURL("http://example.org/one");
    prefs.SetBrowser(plainProgram_);
    prefs.SetURLNewBrowser(false);
    prefs.OpenURL("http://example.org/two");
    EXPECT_EQ(desktop.opened, (std::vector<QString>{"http://example.org/one", "http://example.org/two"}));
}
