/*
 * Writes the global preferences and a small server tree into an empty home, then reads both back
 * into fresh objects, so that each comparison rests on the files rather than on memory. Between
 * the two halves it checks the files themselves: owner-only access, and no trace of the server
 * password as plain text.
 */
#include "irc/IrcEvent.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/Secrets.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Masks off the file type bits, leaving a value that compares directly with 0600. If stat fails,
// the zeroed struct gives 0, which also fails that comparison.
mode_t ModeOf(const std::filesystem::path& file)
{
    struct stat info {};
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 0777;
}

std::string Content(const std::filesystem::path& file)
{
    std::string text;
    EXPECT_TRUE(ReadWholeFile(file, text)) << file;
    return text;
}

}  // namespace

TEST(StoreFiles, PreferencesAndServerTreeInAnEmptyHome)
{
    TempHome home;
    const std::string password = "pw-7f3a9c-unique";
    Preferences.Load();
    Preferences.SetLogsDir("MyLogs");
    Preferences.GetColors().SetBold(EvJoin, true);
    Preferences.Save();
    TServer root;
    root.ApplyRootDefaults();
    auto server = std::make_unique<TServer>();
    server->Host = "irc.example.org";
    server->Password = password;
    root.AddChild(std::move(server));
    ASSERT_TRUE(SaveServerTree(root));

    for (const std::filesystem::path& file : {RegistryFile(), SecretKeyFile()}) {
        EXPECT_EQ(ModeOf(file), 0600u) << file;
        EXPECT_EQ(Content(file).find(password), std::string::npos) << file;
    }

    TPrefs again;
    again.Load();
    EXPECT_EQ(again.GetFlags(), Preferences.GetFlags());
    EXPECT_EQ(again.GetLogsDir(), "MyLogs");
    EXPECT_EQ(again.GetBrowser(), Preferences.GetBrowser());
    EXPECT_EQ(again.GetURLCatcherFile(), Preferences.GetURLCatcherFile());
    EXPECT_EQ(again.GetColors(), Preferences.GetColors());
    TServer loaded;
    LoadServerTree(loaded);
    // Stops the test here unless there is exactly one child, because ChildAt(0) is dereferenced
    // below.
    ASSERT_EQ(loaded.ChildCount(), 1u);
    EXPECT_EQ(loaded.Descr, "Default");
    EXPECT_EQ(loaded.ChildAt(0)->Host, "irc.example.org");
    EXPECT_EQ(loaded.ChildAt(0)->Password, password);
}
