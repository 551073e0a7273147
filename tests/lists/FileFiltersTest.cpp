/*
 * Tests the filters for received files, which decide by extension whether a file is accepted and
 * which folder it goes to. Accepts answers the first question and TPrefs::DownloadDirFor the
 * second, both from the same ordered list, where the first enabled match wins. The second test
 * takes that list through the preferences store.
 */
#include "lists/FileFilterMgr.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Filter {
    const char* extensions;
    std::uint8_t action;
    const char* directory;
    bool enabled = true;
};

// Replaces the list and keeps the given order, which the results depend on.
void Fill(FileFilterMgr& filters, const std::vector<Filter>& list)
{
    filters.Clear();
    for (const Filter& f : list) {
        auto filter = std::make_unique<TFileFilter>();
        filter->Extensions = f.extensions;
        filter->Action = f.action;
        filter->Directory = f.directory;
        filter->Flags.SetTo(kFileFilterEnabled, f.enabled);
        filters.Add(std::move(filter));
    }
}

}  // namespace

// Names as the received-file gate leaves them: safe base names.
TEST(FileFilters, AcceptsAndFolderForAReceivedFile)
{
    const Filter pictures{"jpg;gif", FileFilterIgnore, ""};
    const Filter music{"mp3", FileFilterSave, "Music"};
    // The quotes are part of the stored directory and must not show up in the folder.
    const Filter archives{"gz", FileFilterSave, "\"Archives\""};
    struct Case {
        const char* what;
        std::vector<Filter> filters;
        const char* fileName;
        bool accepted;
        const char* folder;
    };
    // `photo.jp` is refused by `jpg;gif` because part of a listed extension is enough. For
    // `a.tar.gz` just `gz` counts. A name without a dot, or ending in one, has no extension and
    // matches no filter, not even one with an empty list. With two filters for `mp3`, the earlier
    // one decides both answers.
    const Case cases[] = {
        {"no filters", {}, "photo.jpg", true, "Downloads/"},
        {"refused by extension", {pictures}, "photo.JPG", false, "Downloads/"},
        {"other extension", {pictures}, "photo.png", true, "Downloads/"},
        {"part of an extension", {pictures}, "photo.jp", false, "Downloads/"},
        {"disabled filter", {{"jpg;gif", FileFilterIgnore, "", false}}, "photo.jpg", true, "Downloads/"},
        {"saved to its folder", {pictures, music}, "song.mp3", true, "Music/"},
        {"last extension only", {archives}, "a.tar.gz", true, "Archives/"},
        {"tar is not the extension", {{"tar", FileFilterIgnore, ""}}, "a.tar.gz", true, "Downloads/"},
        {"name ending in a dot", {pictures, {"", FileFilterIgnore, ""}}, "x.", true, "Downloads/"},
        {"no dot", {{"readme", FileFilterIgnore, ""}}, "readme", true, "Downloads/"},
        {"Ignore before Save", {{"mp3", FileFilterIgnore, ""}, music}, "song.mp3", false, "Downloads/"},
        {"Save before Ignore", {music, {"mp3", FileFilterIgnore, ""}}, "song.mp3", true, "Music/"},
    };
    for (const Case& c : cases) {
        TPrefs prefs;
        Fill(prefs.GetFileFilters(), c.filters);
        EXPECT_EQ(prefs.GetFileFilters().Accepts(c.fileName), c.accepted) << c.what;
        // Asked for refused files too: an Ignore filter does not affect the folder, which stays
        // the default.
        EXPECT_EQ(prefs.DownloadDirFor(c.fileName), c.folder) << c.what;
    }
}

TEST(FileFilters, OrderFlagsAndActionSurviveThePreferencesStore)
{
    TempHome home;
    {
        TPrefs prefs;
        Fill(prefs.GetFileFilters(), {{"mp3", FileFilterIgnore, ""}, {"mp3", FileFilterSave, "Music"},
                                      {"ogg", FileFilterSave, "Music", false}});
        prefs.Save();
    }
    {
        Registry registry;
        // Records count from 0, so this is a fourth one behind the three just saved. It has an
        // extension only, to show which defaults the missing values get.
        ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\DCC\\Filters\\Filter3", true));
        registry.WriteString("Extensions", "wav");
        ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\DCC\\Filters", false));
        // The saved count is 3, so it must be raised for the new record to be loaded.
        registry.WriteInteger("Count", 4);
        ASSERT_TRUE(registry.Commit());
    }
    TPrefs prefs;
    prefs.Load();
    const FileFilterMgr& filters = prefs.GetFileFilters();
    ASSERT_EQ(filters.Count(), 4u);
    EXPECT_FALSE(filters.Accepts("song.mp3")) << "Ignore still first";
    // The Save filter for `mp3` comes second, so its folder is not used.
    EXPECT_EQ(prefs.DownloadDirFor("song.mp3"), "Downloads/");
    EXPECT_FALSE(filters.Get(2)->Flags.IsSet(kFileFilterEnabled)) << "saved disabled";
    EXPECT_EQ(prefs.DownloadDirFor("tune.ogg"), "Downloads/");
    EXPECT_TRUE(filters.Get(3)->Flags.IsSet(kFileFilterEnabled)) << "no Flags: enabled";
    EXPECT_EQ(filters.Get(3)->Action, FileFilterIgnore) << "no Action: Ignore";
    // Follows from both defaults together: the filter is enabled and its action is Ignore.
    EXPECT_FALSE(filters.Accepts("beep.wav"));
}
