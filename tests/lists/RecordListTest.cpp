/*
 * Checks how lists of notify entries, file filters and sounds, and single double-click actions,
 * are kept in the registry, and how a file name finds its filter. The record lists share one
 * layout: Save writes a Count value and one numbered subkey per record, and Load goes by Count.
 * Most storage tests save one object and load into a fresh one, so that what is compared must have
 * come from the registry. The ListStore fixture supplies that registry, while the two tests on
 * matching need no storage.
 */
#include "lists/DblClickAction.h"
#include "lists/FileFilterMgr.h"
#include "lists/NotifyMgr.h"
#include "lists/SoundsMgr.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kNotifyKey = "Software\\ZubSoftware\\Velko\\Notify";
constexpr std::string_view kFileFiltersKey = "Software\\ZubSoftware\\Velko\\DCC\\Filters";

// Google Test builds a new fixture for each test. home_ is declared first, so it is set up before
// registry_ and taken down after it.
class ListStore : public testing::Test {
protected:
    TempHome home_;
    Registry registry_;
};

}  // namespace

// Count alone decides how many records are loaded. With a count of 3 the missing Notify1 still
// gives an entry, and without a count the existing subkeys are ignored.
TEST_F(ListStore, CountGovernsTheRecords)
{
    struct Case {
        const char* name;
        std::optional<std::uint32_t> count;
        std::size_t loaded;
    };
    const Case cases[] = {
        {"count 3, subkeys 0 and 2", 3u, 3},
        {"no count", std::nullopt, 0},
        {"count 0", 0u, 0},
        {"negative count", 0xFFFFFFFEu, 0},
    };
    for (const Case& c : cases) {
        // Removes what the last case left behind; otherwise "no count" would still find the 3
        // written before it.
        DeleteRegistryKeyTree(registry_, kNotifyKey);
        ASSERT_TRUE(registry_.OpenKey(std::string(kNotifyKey) + "\\Notify0", true));
        ASSERT_TRUE(registry_.OpenKey(std::string(kNotifyKey) + "\\Notify2", true));
        // Opened last on purpose: WriteInteger writes to the key opened most recently, and Count
        // belongs beside the subkeys, not inside Notify2.
        ASSERT_TRUE(registry_.OpenKey(kNotifyKey, true));
        if (c.count)
            registry_.WriteInteger("Count", *c.count);
        NotifyMgr list;
        list.Load(registry_, kNotifyKey);
        EXPECT_EQ(list.Count(), c.loaded) << c.name;
    }
}

TEST_F(ListStore, MissingKeyChangesNothingAndCreatesNothing)
{
    NotifyMgr list;
    // One entry in advance shows that Load leaves the list as it is when the key is missing,
    // instead of emptying it.
    list.Add(std::make_unique<TNotify>());
    list.Load(registry_, kNotifyKey);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_FALSE(registry_.KeyExists(kNotifyKey));
    EXPECT_NE(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(1), nullptr);
}

TEST_F(ListStore, SaveWritesCountAndOneSubkeyPerRecord)
{
    NotifyMgr list;
    // An empty list still writes its Count of 0, but no subkeys.
    list.Save(registry_, kNotifyKey);
    ASSERT_TRUE(registry_.OpenKey(kNotifyKey, false));
    EXPECT_EQ(registry_.ReadInteger("Count"), 0u);
    EXPECT_TRUE(registry_.GetKeyNames().empty());

    list.Add(std::make_unique<TNotify>());
    list.Add(std::make_unique<TNotify>());
    list.Save(registry_, kNotifyKey);
    ASSERT_TRUE(registry_.OpenKey(kNotifyKey, false));
    EXPECT_EQ(registry_.ReadInteger("Count"), 2u);
    EXPECT_EQ(registry_.GetKeyNames(), (std::vector<std::string>{"Notify0", "Notify1"}));
}

TEST_F(ListStore, FileFiltersLoadAgain)
{
    FileFilterMgr saved;
    auto filter = std::make_unique<TFileFilter>();
    filter->Name = "Pictures";
    filter->Extensions = "jpg;gif";
    filter->Directory = "/srv/pictures";
    filter->Action = FileFilterSave;
    // A new filter starts as enabled, so the 0 found after loading must have been stored and
    // cannot be the default.
    filter->Flags.SetValue(0);
    saved.Add(std::move(filter));
    // Left untouched, so the last two checks show that the defaults, ignore and enabled, survive
    // saving and loading as well.
    saved.Add(std::make_unique<TFileFilter>());
    saved.Save(registry_, kFileFiltersKey);

    FileFilterMgr loaded;
    loaded.Load(registry_, kFileFiltersKey);
    ASSERT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(loaded.Get(0)->Name, "Pictures");
    EXPECT_EQ(loaded.Get(0)->Directory, "/srv/pictures");
    EXPECT_EQ(loaded.Get(0)->Action, FileFilterSave);
    EXPECT_EQ(loaded.Get(0)->Flags.Value(), 0u);
    EXPECT_EQ(loaded.Get(1)->Action, FileFilterIgnore);
    EXPECT_EQ(loaded.Get(1)->Flags.Value(), kFileFilterEnabled);
}

// The text after the last dot is searched for in the whole list string, ignoring case. That is why
// "jp" matches inside "jpg;gif", while an empty extension or a name without a dot matches nothing.
TEST(FileFilter, MatchesTheExtensionAnywhereInTheList)
{
    struct Case {
        const char* fileName;
        bool matches;
    };
    const Case cases[] = {
        {"photo.jpg", true}, {"PHOTO.JPG", true}, {"photo.jp", true}, {"archive.tar.gif", true},
        {"photo.", false},   {"photo", false},    {"photo.png", false}, {"jpg", false},
    };
    TFileFilter filter;
    filter.Extensions = "jpg;gif";
    for (const Case& c : cases)
        EXPECT_EQ(filter.Matches(c.fileName), c.matches) << c.fileName;
}

TEST(FileFilter, FindForTakesTheFirstEnabledMatch)
{
    FileFilterMgr filters;
    // Only the first element names std::pair; the other braces take its type. The disabled filter
    // comes first and the third also fits, so both the switch and the order decide that entry 1 is
    // found.
    for (const auto& [extensions, enabled] : {std::pair{"jpg", false}, {"png;jpg", true}, {"jpg", true}}) {
        auto filter = std::make_unique<TFileFilter>();
        filter->Extensions = extensions;
        filter->Flags.SetTo(kFileFilterEnabled, enabled);
        filters.Add(std::move(filter));
    }
    EXPECT_EQ(filters.FindFor("a.jpg"), filters.Get(1));
    EXPECT_EQ(filters.FindFor("a.zip"), nullptr);
}

TEST_F(ListStore, SoundsAndDoubleClickActions)
{
    // A slot is active only if it is enabled and has a file. SoundKick lacks the first and
    // SoundInvite the second, yet both settings are stored as they are.
    SoundsMgr sounds;
    sounds.Set(SoundNotify, "notify.wav", true);
    sounds.Set(SoundKick, "kick.wav", false);
    sounds.Set(SoundInvite, "", true);
    sounds.Save(registry_, "Software\\ZubSoftware\\Velko\\Sounds");
    SoundsMgr loaded;
    loaded.Load(registry_, "Software\\ZubSoftware\\Velko\\Sounds");
    EXPECT_TRUE(loaded.IsActive(SoundNotify));
    EXPECT_EQ(loaded.GetFile(SoundKick), "kick.wav");
    EXPECT_FALSE(loaded.IsActive(SoundKick));
    EXPECT_TRUE(loaded.IsEnabled(SoundInvite));
    EXPECT_FALSE(loaded.IsActive(SoundInvite)) << "no file";

    DblClickAction action;
    action.Kind = DblClickCallCommand;
    action.Command = "WHOIS %s %s";
    action.Save(registry_, "Software\\ZubSoftware\\Velko\\DoubleClickActions\\NickList");
    DblClickAction back;
    back.Load(registry_, "Software\\ZubSoftware\\Velko\\DoubleClickActions\\NickList");
    EXPECT_EQ(back.Kind, DblClickCallCommand);
    EXPECT_EQ(back.Command, "WHOIS %s %s");
    // Loading from a missing key leaves the earlier values in place, so the command is still
    // there.
    back.Load(registry_, "Software\\ZubSoftware\\Velko\\DoubleClickActions\\Missing");
    EXPECT_EQ(back.Command, "WHOIS %s %s");
}
