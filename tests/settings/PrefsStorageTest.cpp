/*
 * Checks how TPrefs loads from and saves to the settings store: defaults, values of the wrong
 * type, a full round trip, failing writes, and several instances sharing one store. Each test gets
 * its own home folder, so it begins with an empty store. Tests plant raw values with Plant() or
 * save them through one TPrefs, then load another and compare. The tests with two instances load
 * both before either saves, so the later save works from an outdated picture and must write only
 * its own changes.
 */
#include "irc/IrcEvent.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "tests/settings/PlantInStore.h"
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::string Key(std::string_view relative)
{
    return std::string(kVelkoRootKey) + "\\" + std::string(relative);
}

// Runs with a PATH of one folder, which holds "xdg-open" when asked.
class OnlyPath {
public:
    explicit OnlyPath(bool withXdgOpen)
    {
        if (const char* path = std::getenv("PATH"))
            previous_ = path;
        if (withXdgOpen) {
            const std::string program = dir_.Path() + "/xdg-open";
            WriteFileAtomically(program, "#!/bin/sh\nexit 0\n", 0755);
            chmod(program.c_str(), 0755);
        }
        // PATH is replaced and not extended, so an xdg-open installed on the machine can't be
        // found.
        setenv("PATH", dir_.Path().c_str(), 1);
    }
    // Runs before dir_ is destroyed, so PATH never names a folder that is already gone.
    ~OnlyPath() { setenv("PATH", previous_.c_str(), 1); }

private:
    TempDir dir_;
    std::string previous_;
};

class PrefsStore : public testing::Test {
protected:
    TempHome home_;
};

}  // namespace

TEST_F(PrefsStore, EmptyStoreGivesTheDefaults)
{
    for (const bool withXdgOpen : {false, true}) {
        // Set before the preferences exist, because the default browser depends on what PATH
        // offers.
        OnlyPath path(withXdgOpen);
        TPrefs prefs;
        prefs.Load();
        // These are the default flags, which apply because the store has no Flags value.
        EXPECT_EQ(prefs.GetFlags(), 0xF71Du);
        EXPECT_EQ(prefs.GetDownloadsDir(), "Downloads");
        EXPECT_EQ(prefs.GetLogsDir(), "Logs");
        EXPECT_EQ(prefs.GetLogNameFormat(), "%s_%t.txt");
        EXPECT_EQ(prefs.GetURLCatcherFile(), (DataFolder() / "Data/Urls.ini").string());
        EXPECT_EQ(prefs.GetBrowser(), withXdgOpen ? "xdg-open" : "");
        EXPECT_EQ(prefs.GetWhoOnJoinMaxUsers(), 150u);
        EXPECT_EQ(prefs.GetStatusFont(), FontSetting());
    }
    EXPECT_FALSE(std::filesystem::exists(RegistryFile())) << "loading never writes";
}

TEST_F(PrefsStore, MissingAndMistypedValuesKeepDefaults)
{
    // Mixes good values with an oversized number, a string where a number belongs and a number
    // where a string belongs. WhoOnJoinMaxUsers is left out on purpose, to show that a gap doesn't
    // stop the values after it.
    Plant(kVelkoRootKey, [](Registry& r) {
        r.WriteInteger("NotifyInterval", 45);
        r.WriteInteger("NickSort", 0x101);
        r.WriteString("TabBarSort", "2");
        r.WriteInteger("LogsDir", 7);
        r.WriteString("Browser", "my-browser --new");
    });
    Plant(Key("DCC"), [](Registry& r) {
        r.WriteInteger("OnSendRequest", 2);
        // An empty folder name is treated as missing, so the default folder applies.
        r.WriteString("DownloadsDir", "");
    });
    Plant(Key("Pager"), [](Registry& r) { r.WriteInteger("PageWhen", 2); });
    TPrefs prefs;
    prefs.Load();
    EXPECT_EQ(prefs.GetFlags(), 0xF71Du) << "no Flags value";
    EXPECT_EQ(prefs.GetWhoOnJoinMaxUsers(), 150u);
    EXPECT_EQ(prefs.GetNotifyInterval(), 45u) << "read after the missing value";
    EXPECT_EQ(prefs.GetNickSort(), 1) << "low byte";
    EXPECT_EQ(prefs.GetTabBarSort(), 1) << "a string is no integer";
    EXPECT_EQ(prefs.GetLogsDir(), "Logs") << "an integer is no string";
    EXPECT_EQ(prefs.GetBrowser(), "my-browser --new");
    EXPECT_EQ(prefs.GetOnSendRequest(), 2);
    EXPECT_EQ(prefs.GetOnChatRequest(), 1);
    EXPECT_EQ(prefs.GetDownloadsDir(), "Downloads");
    EXPECT_EQ(prefs.GetPageWhen(), 2);
    EXPECT_EQ(prefs.GetPagerSound(), "");
}

TEST_F(PrefsStore, FontNameAndSize)
{
    // Each font breaks its name and size pair in another way. A missing or empty name keeps the
    // default name and still takes the size, while a name of the wrong type makes the size be
    // skipped: 20 is ignored and 10 stays. A size stored as a string also leaves 10. The nicklist
    // font has no values at all.
    Plant(Key("Fonts"), [](Registry& r) {
        r.WriteInteger("StatusSize", 14);
        r.WriteString("ChannelName", "Mono");
        r.WriteInteger("ChannelSize", 9);
        r.WriteInteger("QueryName", 3);
        r.WriteInteger("QuerySize", 20);
        r.WriteString("TopicName", "");
        r.WriteInteger("TopicSize", 11);
        r.WriteString("InputName", "Serif");
        r.WriteString("InputSize", "12");
    });
    TPrefs prefs;
    prefs.Load();
    EXPECT_EQ(prefs.GetStatusFont(), (FontSetting{"Sans Serif", 14})) << "missing name: size still read";
    EXPECT_EQ(prefs.GetChannelFont(), (FontSetting{"Mono", 9}));
    EXPECT_EQ(prefs.GetQueryFont(), (FontSetting{"Sans Serif", 10})) << "mistyped name: size skipped";
    EXPECT_EQ(prefs.GetNicklistFont(), (FontSetting{"Sans Serif", 10}));
    EXPECT_EQ(prefs.GetTopicFont(), (FontSetting{"Sans Serif", 11}));
    EXPECT_EQ(prefs.GetInputFont(), (FontSetting{"Serif", 10}));
}

TEST_F(PrefsStore, SavedValuesLoadAgain)
{
    TPrefs saved;
    saved.Load();
    saved.SetURLNewBrowser(true);
    saved.SetUseLagMeter(false);
    saved.SetWhoOnJoinMaxUsers(77);
    saved.SetNickSort(1);
    saved.SetLogsDir("/var/log/irc");
    saved.SetLogNameFormat("%y-%m-%d %t.log");
    saved.SetBrowser("firefox");
    saved.SetURLCatcherFile("urls.ini");
    saved.SetDownloadsDir("\"My Files\"");
    saved.SetOnChatRequest(2);
    saved.SetIfExists(2);
    saved.SetPortRangeFrom(6000);
    saved.SetPortRangeTo(6010);
    saved.SetPagerSound("page.wav");
    saved.SetPageWhen(1);
    // The getter returns a reference, so this assignment changes the preferences themselves.
    saved.GetNicklistFont() = {"Mono", 8};
    saved.GetColors().SetColor(ClrNick, 0x00FF00);
    saved.GetColors().SetItalic(EvAction, true);
    saved.GetSounds().Set(SoundQuery, "query.wav", true);
    saved.GetDblClickAction(DblClickChannel).Kind = DblClickCallCommand;
    saved.GetDblClickAction(DblClickChannel).Command = "MODE %s";
    auto filter = std::make_unique<TFileFilter>();
    filter->Name = "Pictures";
    filter->Extensions = "jpg;png";
    filter->Action = FileFilterSave;
    saved.GetFileFilters().Add(std::move(filter));
    // Two filters with default contents still count as two records and must not collapse into one.
    saved.GetFilters().Add(std::make_unique<TFilter>());
    saved.GetFilters().Add(std::make_unique<TFilter>());
    saved.Save();

    TPrefs loaded;
    loaded.Load();
    EXPECT_EQ(loaded.GetFlags(), saved.GetFlags());
    EXPECT_EQ(loaded.GetWhoOnJoinMaxUsers(), 77u);
    EXPECT_EQ(loaded.GetNickSort(), 1);
    EXPECT_EQ(loaded.GetLogsDir(), "/var/log/irc");
    EXPECT_EQ(loaded.GetLogNameFormat(), "%y-%m-%d %t.log");
    EXPECT_EQ(loaded.GetBrowser(), "firefox");
    EXPECT_EQ(loaded.GetURLCatcherFile(), "urls.ini");
    EXPECT_EQ(loaded.GetDownloadsDir(), "\"My Files\"");
    EXPECT_EQ(loaded.GetOnChatRequest(), 2);
    EXPECT_EQ(loaded.GetIfExists(), 2);
    EXPECT_EQ(loaded.GetPortRangeFrom(), 6000u);
    EXPECT_EQ(loaded.GetPortRangeTo(), 6010u);
    EXPECT_EQ(loaded.GetPagerSound(), "page.wav");
    EXPECT_EQ(loaded.GetPageWhen(), 1);
    EXPECT_EQ(loaded.GetNicklistFont(), (FontSetting{"Mono", 8}));
    // This font and the query action below were never changed; they would differ if a neighbour's
    // value were stored under the wrong key.
    EXPECT_EQ(loaded.GetStatusFont(), FontSetting());
    EXPECT_EQ(loaded.GetColors(), saved.GetColors());
    EXPECT_TRUE(loaded.GetSounds().IsActive(SoundQuery));
    EXPECT_EQ(loaded.GetDblClickAction(DblClickChannel).Kind, DblClickCallCommand);
    EXPECT_EQ(loaded.GetDblClickAction(DblClickChannel).Command, "MODE %s");
    EXPECT_EQ(loaded.GetDblClickAction(DblClickQuery).Command, "");
    ASSERT_EQ(loaded.GetFileFilters().Count(), 1u);
    EXPECT_EQ(loaded.GetFileFilters().Get(0)->Extensions, "jpg;png");
    EXPECT_EQ(loaded.GetFilters().Count(), 2u);
}

TEST_F(PrefsStore, SaveLeavesNoStaleListEntries)
{
    const char* listKeys[] = {"Filters", "DCC\\Filters", "Colors", "Favourites", "Notify",
                              "Ignore", "Scripts", "Aliases", "Sounds"};
    for (const char* list : listKeys) {
        // Puts an old subkey and an old value under each list, as a longer list saved earlier
        // might have done. A load that counted entries would never see them, so only the save can
        // remove them.
        Plant(Key(list) + "\\Stale5", [](Registry& r) { r.WriteString("Old", "x"); });
        Plant(Key(list), [](Registry& r) { r.WriteString("OldValue", "x"); });
    }
    // The counterpart to the lists: a foreign value here must survive the save.
    Plant(Key("DoubleClickActions\\Server"), [](Registry& r) { r.WriteString("Extra", "kept"); });
    TPrefs prefs;
    prefs.Load();
    prefs.GetFilters().Add(std::make_unique<TFilter>());
    prefs.GetDblClickAction(DblClickServer).Kind = DblClickCallCommand;
    prefs.Save();

    Registry registry;
    for (const char* list : listKeys) {
        EXPECT_FALSE(registry.KeyExists(Key(list) + "\\Stale5")) << list;
        // A list key need not exist after the save; only one that does is checked for the old
        // value.
        if (registry.OpenKey(Key(list), false)) {
            EXPECT_EQ(registry.GetDataType("OldValue"), RegistryType::Missing) << list;
        }
    }
    EXPECT_TRUE(registry.KeyExists(Key("Filters\\Filter0")));
    ASSERT_TRUE(registry.OpenKey(Key("Filters"), false));
    EXPECT_EQ(registry.ReadInteger("Count"), 1u);
    ASSERT_TRUE(registry.OpenKey(Key("DoubleClickActions\\Server"), false));
    EXPECT_EQ(registry.ReadString("Extra"), "kept") << "double-click keys are overwritten, not deleted";
    EXPECT_EQ(registry.ReadInteger("Action"), static_cast<std::uint32_t>(DblClickCallCommand));
}

TEST_F(PrefsStore, FailedWriteEndsOnlyItsBlock)
{
    TPrefs prefs;
    prefs.SetWhoOnJoinMaxUsers(99);
    prefs.SetLogsDir("logs");
    prefs.SetDownloadsDir("in");
    {
        Registry registry;
        // Counts writes: Flags is the first and succeeds, and the second is made to fail.
        FailRegistryWrite(2);  // "WhoOnJoinMaxUsers"
        prefs.Save(registry);
        // Turned off again before the commit, so only the chosen write fails.
        FailRegistryWrite(0);
        ASSERT_TRUE(registry.Commit());
    }
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kVelkoRootKey, false));
    EXPECT_EQ(registry.ReadInteger("Flags"), 0xF71Du);
    EXPECT_EQ(registry.GetDataType("WhoOnJoinMaxUsers"), RegistryType::Missing);
    // LogsDir comes after the failed value in the same block and is skipped with it, while the DCC
    // block is still written.
    EXPECT_EQ(registry.GetDataType("LogsDir"), RegistryType::Missing);
    ASSERT_TRUE(registry.OpenKey(Key("DCC"), false));
    EXPECT_EQ(registry.ReadString("DownloadsDir"), "in");
}

TEST_F(PrefsStore, OneSaveWritesTheStoreOnce)
{
    TPrefs prefs;
    prefs.Save();
    struct stat first {};
    ASSERT_EQ(stat(RegistryFile().c_str(), &first), 0);
    // The store, like a log, is for its owner alone.
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    std::string before;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), before));

    FailNextRegistryCommit();
    prefs.SetLogsDir("changed");
    {
        Registry registry;
        // This form of Save() leaves the commit to the caller, which lets the test see it fail.
        prefs.Save(registry);
        EXPECT_FALSE(registry.Commit());
        // Drops the pending changes, so nothing is left to be written when this Registry goes out
        // of scope.
        registry.Discard();
    }
    std::string after;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), after));
    EXPECT_EQ(after, before) << "a failed commit leaves every list as it was";
}

namespace {

std::vector<std::string> NotifyNicks(const TPrefs& prefs)
{
    std::vector<std::string> nicks;
    // Keeps the list's order, so the comparisons also show where merged records end up.
    for (std::size_t i = 0; i < prefs.GetNotify().Count(); ++i)
        nicks.push_back(prefs.GetNotify().Get(i)->Nick);
    return nicks;
}

std::vector<std::string> IgnoreMasks(const TPrefs& prefs)
{
    std::vector<std::string> masks;
    for (std::size_t i = 0; i < prefs.GetIgnore().Count(); ++i)
        masks.push_back(prefs.GetIgnore().Get(i)->Mask);
    return masks;
}

void AddIgnore(TPrefs& prefs, std::string_view mask)
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(mask);
    prefs.GetIgnore().Add(std::move(entry));
}

using Strings = std::vector<std::string>;

}  // namespace

// Two instances on one settings folder, each with the store as it started.
TEST_F(PrefsStore, TwoInstancesKeepEachOthersChanges)
{
    TPrefs a;
    TPrefs b;
    a.Load();
    b.Load();
    for (const char* nick : {"ann", "ben", "cy"})
        a.GetNotify().AddNick(nick);
    a.Save();
    AddIgnore(b, "*!*@spam.example");
    AddIgnore(b, "troll!*@*");
    // B loaded an empty notify list and still holds it; writing that list would wipe out the nicks
    // A has just saved.
    b.Save();
    // Both change one value: the later commit wins.
    a.SetLogsDir("from-a");
    a.Save();
    b.SetLogsDir("from-b");
    b.Save();
    // A saves again with a change of its own: B's list is not A's to write.
    a.SetWhoOnJoinMaxUsers(7);
    // A still believes the folder is "from-a". It hasn't changed that since its last save, so B's
    // later value stays.
    a.Save();

    TPrefs seen;
    seen.Load();
    EXPECT_EQ(NotifyNicks(seen), (Strings{"ann", "ben", "cy"}));
    EXPECT_EQ(IgnoreMasks(seen), (Strings{"*!*@spam.example", "troll!*@*"}));
    EXPECT_EQ(seen.GetLogsDir(), "from-b");
    EXPECT_EQ(seen.GetWhoOnJoinMaxUsers(), 7u);

    // A adds to the list B filled: B's records stay.
    AddIgnore(a, "late!*@*");
    a.Save();
    seen.Load();
    // A never loaded B's two masks, yet its new one is placed after them.
    EXPECT_EQ(IgnoreMasks(seen), (Strings{"*!*@spam.example", "troll!*@*", "late!*@*"}));
    EXPECT_EQ(NotifyNicks(seen), (Strings{"ann", "ben", "cy"}));
}

// Both instances start from one store holding the notify list ann, ben, cy;
// A saves its change, then B saves its own.
TEST_F(PrefsStore, TwoInstancesMergeFlagsBitByBitAndListsRecordByRecord)
{
    struct Case {
        const char* what;
        std::function<void(TPrefs&)> inA;
        std::function<void(TPrefs&)> inB;
        std::uint32_t flags;
        Strings nicks;
    };
    const std::uint32_t defaults = kDefaultPrefFlags;
    const auto rename = [](std::size_t i, const char* nick) {
        // Captures by value because the returned function runs after rename has ended.
        return [i, nick](TPrefs& p) { p.GetNotify().Get(i)->Nick = nick; };
    };
    // Flags merge by bit, so both instances' bits survive, and a bit cleared by both stays clear.
    // List records merge one by one: changes to different records are both kept, and additions
    // from A come before those from B because A saves first.
    const Case cases[] = {
        {"different flags", [](TPrefs& p) { p.SetLogChannels(true); },
         [](TPrefs& p) { p.SetMaximizedChildren(true); }, defaults | PREF_LOG_CHANNELS | PREF_MAXIMIZED_CHILDREN,
         {"ann", "ben", "cy"}},
        {"the same flag", [](TPrefs& p) { p.SetConfirmQuit(false); }, [](TPrefs& p) { p.SetConfirmQuit(false); },
         defaults & ~PREF_CONFIRM_QUIT, {"ann", "ben", "cy"}},
        {"the same record: the later save wins", rename(1, "ben-a"), rename(1, "ben-b"), defaults,
         {"ann", "ben-b", "cy"}},
        {"different records of one list", rename(0, "ann-a"), rename(2, "cy-b"), defaults, {"ann-a", "ben", "cy-b"}},
        {"a record added in each", [](TPrefs& p) { p.GetNotify().AddNick("dan"); },
         [](TPrefs& p) { p.GetNotify().AddNick("eve"); }, defaults, {"ann", "ben", "cy", "dan", "eve"}},
        {"a record removed in A, one added in B",
         [](TPrefs& p) {
             // Removes "ben" by rebuilding the list, so the save has to work out the removal from
             // the contents; it sees no single delete.
             p.GetNotify().Clear();
             p.GetNotify().AddNick("ann");
             p.GetNotify().AddNick("cy");
         },
         [](TPrefs& p) { p.GetNotify().AddNick("eve"); }, defaults, {"ann", "cy", "eve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case gives it an empty store, so no records come over from the case
        // before.
        TempHome home;
        {
            TPrefs seed;
            for (const char* nick : {"ann", "ben", "cy"})
                seed.GetNotify().AddNick(nick);
            seed.Save();
        }
        TPrefs a;
        TPrefs b;
        // Both load before either saves, which makes the state B compares with older than the
        // store it writes to.
        a.Load();
        b.Load();
        c.inA(a);
        a.Save();
        c.inB(b);
        b.Save();
        TPrefs seen;
        seen.Load();
        EXPECT_EQ(seen.GetFlags(), c.flags);
        EXPECT_EQ(NotifyNicks(seen), c.nicks);
    }
}

// Values a load made good (an empty folder name) or a channel key sealed
// again by every save are no change of B's: they leave A's alone.
TEST_F(PrefsStore, WhatALoadNormalisedOrASaveResealedIsNoChange)
{
    {
        TPrefs seed;
        auto favourite = std::make_unique<TFavourite>();
        favourite->Channel = "#keyed";
        favourite->Password = "sesame";
        seed.GetFavourites().Add(std::move(favourite));
        seed.Save();
    }
    // Planted after the seed's save, so both instances load an empty name and replace it with the
    // default in memory.
    Plant(kVelkoRootKey, [](Registry& r) { r.WriteString("LogsDir", ""); });
    Plant(Key("DCC"), [](Registry& r) { r.WriteString("DownloadsDir", ""); });
    TPrefs a;
    TPrefs b;
    a.Load();
    b.Load();
    // Confirms that B now holds a value that differs from the stored one without having changed
    // it, which is the trap this test sets.
    ASSERT_EQ(b.GetLogsDir(), "Logs");
    a.SetLogsDir("from-a");
    a.SetDownloadsDir("in-a");
    // Changes another field of the record that holds the channel key. If B took the newly sealed
    // key for a change, it would write its old record over this description.
    a.GetFavourites().Get(0)->Description = "from a";
    a.Save();
    b.SetWhoOnJoinMaxUsers(5);
    b.Save();

    TPrefs seen;
    seen.Load();
    EXPECT_EQ(seen.GetLogsDir(), "from-a");
    EXPECT_EQ(seen.GetDownloadsDir(), "in-a");
    EXPECT_EQ(seen.GetWhoOnJoinMaxUsers(), 5u);
    ASSERT_EQ(seen.GetFavourites().Count(), 1u);
    EXPECT_EQ(seen.GetFavourites().Get(0)->Description, "from a");
    EXPECT_EQ(seen.GetFavourites().Get(0)->Password, "sesame");
}

TEST_F(PrefsStore, ASaveWithoutChangesLeavesTheStoreAlone)
{
    TPrefs prefs;
    prefs.Load();
    prefs.GetNotify().AddNick("ann");
    prefs.Save();
    std::string before;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), before));

    // Another instance empties the notify list meanwhile.
    {
        Registry other;
        // Goes round prefs, which still has "ann" in memory and knows nothing of the deletion.
        DeleteRegistryKeyTree(other, Key("Notify"));
        ASSERT_TRUE(other.Commit());
    }
    std::string emptied;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), emptied));
    prefs.Save();
    std::string after;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), after));
    // Saving the whole state would have brought "ann" back.
    EXPECT_EQ(after, emptied) << "nothing changed here since the last save";
    // Makes sure the deletion really altered the file; otherwise the comparison above would prove
    // nothing.
    EXPECT_NE(after, before);
}

TEST_F(PrefsStore, AFullDiskIsToldOnceAndLosesNothing)
{
    std::vector<std::string> told;
    SetStoreErrorReporter([&told](const std::string& text) { told.push_back(text); });
    TPrefs prefs;
    prefs.Load();
    prefs.SetLogsDir("first");
    prefs.Save();
    std::string before;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), before));

    // Leaves 100 bytes, too few for the store, so both saves below fail.
    SimulateDiskSpace(100);
    prefs.SetLogsDir("kept-1");
    prefs.Save();
    prefs.GetNotify().AddNick("kept-2");
    prefs.Save();
    SimulateDiskSpace(std::nullopt);
    // Two failed saves in a row give one message; the next success makes a new failure worth
    // telling again.
    EXPECT_EQ(told, Strings{"Cannot save the settings: No space left on device"});
    std::string during;
    ASSERT_TRUE(ReadWholeFile(RegistryFile(), during));
    EXPECT_EQ(during, before) << "the store stays whole";
    const std::filesystem::path folder = RegistryFile().parent_path();
    // A lock file may remain, but no other file whose name starts with "registry." may be left by
    // the failed saves.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("registry.") && entry.path().extension() != ".lock")
            << entry.path() << " left behind";

    // Space again: the next commit takes what waited, and a later failure is told again.
    prefs.SetWhoOnJoinMaxUsers(9);
    prefs.Save();
    TPrefs seen;
    seen.Load();
    // This value and the nick come from the two saves that failed; the save that succeeded changed
    // neither.
    EXPECT_EQ(seen.GetLogsDir(), "kept-1");
    EXPECT_EQ(NotifyNicks(seen), Strings{"kept-2"});
    EXPECT_EQ(seen.GetWhoOnJoinMaxUsers(), 9u);
    SimulateDiskSpace(0);
    prefs.SetLogsDir("again");
    prefs.Save();
    SimulateDiskSpace(std::nullopt);
    EXPECT_EQ(told.size(), 2u);
    // The reporter refers to the local told and must be removed before that goes away.
    SetStoreErrorReporter({});
    // The last save failed and its change still waits. With space back it is written here, so
    // nothing is left waiting when the test ends.
    EXPECT_TRUE(CommitWaitingStoreWrites());
}
