// The user lists in the store, through the preferences' Save and Load.
#include "lists/AliasesMgr.h"
#include "lists/FilterMgr.h"
#include "lists/IgnoreMgr.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Gives the full path of a key, so Key("Ignore\\Record0") is the first ignore entry below the
// root. The tests pass full paths to OpenKey each time, even when another key is already open.
std::string Key(std::string_view relative)
{
    return std::string(kVelkoRootKey) + "\\" + std::string(relative);
}

// Everything a list holds, as text, so two lists compare in one step.
std::string Dump(const TPrefs& prefs)
{
    std::ostringstream out;
    const FilterMgr& filters = prefs.GetFilters();
    for (std::size_t i = 0; i < filters.Count(); ++i) {
        const TFilter& f = *filters.Get(i);
        // ApplyOn is a std::uint8_t, which a stream would print as a character, hence the int. The
        // brackets keep empty strings visible and stop text from sliding unnoticed from one field
        // into its neighbour.
        out << "filter " << f.Actions.Value() << ' ' << f.ColorToSet << ' ' << int(f.ApplyOn) << " [" << f.Name
            << "][" << f.Filter << "][" << f.WinMatching << "][" << f.WinExcluding << "][" << f.Sound << "]\n";
    }
    const IgnoreMgr& ignore = prefs.GetIgnore();
    out << "ignore enabled " << ignore.IsEnabled() << '\n';
    for (std::size_t i = 0; i < ignore.Count(); ++i) {
        const TIgnore& e = *ignore.Get(i);
        out << "ignore [" << e.Mask << "] " << e.Events.Value() << ' ' << e.Exclude << '\n';
    }
    const AliasesMgr& aliases = prefs.GetAliases();
    for (std::size_t i = 0; i < aliases.Count(); ++i)
        out << "alias [" << aliases.Get(i)->Name << "][" << aliases.Get(i)->Command << "]\n";
    const SoundsMgr& sounds = prefs.GetSounds();
    for (int slot = 0; slot < static_cast<int>(kSoundSlotCount); ++slot) {
        const auto event = static_cast<SoundEvent>(slot);
        out << "sound " << slot << " [" << sounds.GetFile(event) << "] " << sounds.IsEnabled(event) << '\n';
    }
    for (int place = 0; place < 4; ++place) {
        const DblClickAction& action = prefs.GetDblClickAction(place);
        out << "dblclick " << place << ' ' << int(action.Kind) << " [" << action.Command << "]\n";
    }
    // These four lists enter with their counts alone, so a comparison of two dumps notices a lost
    // record but not a changed field inside one.
    out << "counts " << prefs.GetFileFilters().Count() << ' ' << prefs.GetFavourites().Count() << ' '
        << prefs.GetNotify().Count() << ' ' << prefs.GetScripts().Count() << '\n';
    return out.str();
}

// Adds a default record and returns it for filling in. Record has to be named by the caller, while
// List is deduced. The list owns the record, so the reference must not be used after Clear.
template <typename Record, typename List>
Record& Append(List& list)
{
    list.Add(std::make_unique<Record>());
    return *list.Get(list.Count() - 1);
}

class ListStorage : public testing::Test {
protected:
    // Writes into one key of the store and commits.
    template <typename Fill>
    static void Plant(std::string_view key, Fill fill)
    {
        // fill may open further keys on the same registry, and the one Commit below covers them
        // all. A failing ASSERT leaves only this function; the calling test goes on.
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        fill(registry);
        ASSERT_TRUE(registry.Commit());
    }

    static std::vector<std::string> SubkeysOf(std::string_view key)
    {
        // Opens with false so that looking doesn't create the key. A missing key and one without
        // subkeys both give an empty list.
        Registry registry;
        if (!registry.OpenKey(key, false))
            return {};
        return registry.GetKeyNames();
    }

    // Gives each test a store of its own. Tests that loop over cases create another TempHome per
    // case, since records saved by one case would otherwise be loaded by the next.
    TempHome home_;
};

}  // namespace

TEST_F(ListStorage, EveryListRoundTrips)
{
    struct Case {
        const char* name;
        std::function<void(TPrefs&)> fill;
    };
    const Case cases[] = {
        {"filters",
         [](TPrefs& p) {
             // Fills every field with something other than the default, including a control byte,
             // a non-ASCII name and a pattern with an unclosed bracket, which must be stored as
             // plain text.
             TFilter& f = Append<TFilter>(p.GetFilters());
             f.Actions.SetValue(FilterEnabled | FilterChangeColor | FilterPlaySound | FilterSoundBeep);
             f.ColorToSet = 0x00123456;
             f.ApplyOn = ApplyOnAllExcluding;
             f.Name = "caf\xC3\xA9";
             f.Filter = "hello\x03" "4";
             f.WinMatching = "^#help";
             f.WinExcluding = "(status";
             f.Sound = "/snd/ding.wav";
             // A second record with all action bits cleared: zero must come back as zero and not
             // as some default.
             Append<TFilter>(p.GetFilters()).Actions.ClearAll();
         }},
        {"ignore list, switched off",
         [](TPrefs& p) {
             p.GetIgnore().SetEnabled(false);
             TIgnore& e = Append<TIgnore>(p.GetIgnore());
             e.SetMask("*!*user@10.0.0.*");
             e.SetEvents(IgnoreChannel | IgnoreCodes);
             e.SetExclude(true);
             // Sets nothing but the mask, so the defaults of the other fields make the trip as
             // well.
             Append<TIgnore>(p.GetIgnore()).SetMask("bad!*@*");
         }},
        {"aliases",
         [](TPrefs& p) {
             TAlias& a = Append<TAlias>(p.GetAliases());
             a.Name = "j";
             // Percent signs must come back exactly as typed, with nothing expanded on the way.
             a.Command = "JOIN %1 %s %%";
             Append<TAlias>(p.GetAliases());
         }},
        {"sounds",
         [](TPrefs& p) {
             p.GetSounds().Set(SoundInvite, "/snd/invite.wav", true);
             // File and switch are stored separately: one slot has a file but is off, the next is
             // on without a file.
             p.GetSounds().Set(SoundKick, "/snd/kick.wav", false);
             p.GetSounds().Set(SoundNotify, "", true);
         }},
        {"double-click actions",
         [](TPrefs& p) {
             for (int place = 0; place < 4; ++place) {
                 // Gives the kinds 2, 7, 2 and 1 for places 0 to 3, so neighbouring places differ
                 // and a mix-up between them shows in the dump.
                 p.GetDblClickAction(place).Kind = static_cast<std::uint8_t>(place == 1 ? 7 : 2 - place % 2);
                 p.GetDblClickAction(place).Command = "MSG %s place " + std::to_string(place);
             }
         }},
        {"the other lists keep their record counts",
         [](TPrefs& p) {
             // Favourites get two records and the other three lists one each.
             Append<TFileFilter>(p.GetFileFilters());
             Append<TFavourite>(p.GetFavourites());
             Append<TFavourite>(p.GetFavourites());
             Append<TNotify>(p.GetNotify());
             Append<TScript>(p.GetScripts());
         }},
    };
    const TPrefs fresh;
    for (const Case& c : cases) {
        TempHome home;
        TPrefs saved;
        c.fill(saved);
        // Guards the test itself: if fill changed nothing that Dump shows, saving and loading
        // could lose everything and the comparison below would still succeed.
        ASSERT_NE(Dump(saved), Dump(fresh)) << c.name;
        saved.Save();
        // A new object starts from the defaults, so whatever matches afterwards came out of the
        // store.
        TPrefs loaded;
        loaded.Load();
        EXPECT_EQ(Dump(loaded), Dump(saved)) << c.name;
    }
}

TEST_F(ListStorage, StoredCountDecidesHowManyRecordsLoad)
{
    struct Case {
        const char* name;
        std::function<void(Registry&)> count;
        std::size_t loaded;
    };
    // The stored number is read as signed: 0xFFFFFFFF is -1 and 0x80000000 is -2^31, and both load
    // nothing, like a missing or wrongly typed Count. The largest positive value is cut to
    // kMaxStoredRecords, so a damaged store can't demand two thousand million records.
    const Case cases[] = {
        {"3 with subkeys 0 and 2 only", [](Registry& r) { r.WriteInteger("Count", 3); }, 3},
        {"no Count", [](Registry&) {}, 0},
        {"Count 0", [](Registry& r) { r.WriteInteger("Count", 0); }, 0},
        {"Count -1", [](Registry& r) { r.WriteInteger("Count", 0xFFFFFFFF); }, 0},
        {"Count -2^31", [](Registry& r) { r.WriteInteger("Count", 0x80000000); }, 0},
        {"Count as a string", [](Registry& r) { r.WriteString("Count", "3"); }, 0},
        {"Count 2^31-1 is bounded", [](Registry& r) { r.WriteInteger("Count", 0x7FFFFFFF); }, kMaxStoredRecords},
    };
    for (const Case& c : cases) {
        TempHome home;
        Plant(Key("Aliases"), [&](Registry& r) {
            // Has to run before the OpenKey calls, because writes go to the key opened last; later
            // on, Count would land in a record's subkey.
            c.count(r);
            ASSERT_TRUE(r.OpenKey(Key("Aliases\\Record0"), true));
            r.WriteString("Name", "first");
            ASSERT_TRUE(r.OpenKey(Key("Aliases\\Record2"), true));
            r.WriteString("Name", "third");
        });
        TPrefs prefs;
        prefs.Load();
        const AliasesMgr& aliases = prefs.GetAliases();
        // Fatal on purpose of the Get calls below, which dereference records that exist only if
        // the count is right.
        ASSERT_EQ(aliases.Count(), c.loaded) << c.name;
        if (c.loaded >= 3) {
            EXPECT_EQ(aliases.Get(0)->Name, "first") << c.name;
            // Record1 was not planted. It still takes its place in the list, so "third" stays at
            // index 2 instead of moving up.
            EXPECT_EQ(aliases.Get(1)->Name, "") << c.name << ": a missing subkey gives the defaults";
            EXPECT_EQ(aliases.Get(2)->Name, "third") << c.name;
            // Find ignores case and returns the stored record itself, not a copy.
            EXPECT_EQ(aliases.Find("THIRD"), aliases.Get(2)) << c.name;
        }
    }
}

TEST_F(ListStorage, MissingListKeysLoadNothingAndStayMissing)
{
    TPrefs prefs;
    prefs.Load();
    EXPECT_EQ(prefs.GetFilters().Count(), 0u);
    EXPECT_EQ(prefs.GetAliases().Count(), 0u);
    EXPECT_EQ(prefs.GetIgnore().Count(), 0u);
    // Without a stored value the ignore list is on, unlike the lists, which are simply empty.
    EXPECT_TRUE(prefs.GetIgnore().IsEnabled());
    // An index past the end gives null, so callers can test the result.
    EXPECT_EQ(prefs.GetFilters().Get(0), nullptr);
    Registry registry;
    // Load must only read. If it opened keys with creation allowed, they would exist from here on.
    for (const char* key : {"Filters", "Ignore", "Aliases", "Sounds", "DoubleClickActions"})
        EXPECT_FALSE(registry.KeyExists(Key(key))) << key;
}

// Each list reads its missing or wrongly typed values in its own way.
TEST_F(ListStorage, MissingAndWronglyTypedValues)
{
    struct Case {
        const char* name;
        const char* key;
        std::function<void(Registry&)> plant;
        // Gets the loaded preferences and tells whether the expected reading came out.
        std::function<bool(const TPrefs&)> holds;
    };
    // A wrong type counts as missing, with the result depending on the value: the ignore list
    // stays on, a sound slot stays off, and filter fields keep their defaults. Numbers are not
    // checked strictly: any nonzero Exclude is true, and a double-click Action of 0x101 loses its
    // high part and becomes 1, which is DblClickOpenQuery.
    const Case cases[] = {
        {"filter without Actions loads disabled, with no actions", "Filters\\Filter0",
         [](Registry& r) { r.WriteString("Filter", "x"); },
         [](const TPrefs& p) { return p.GetFilters().Get(0)->Actions.Value() == 0; }},
        {"filter values of the wrong type keep the defaults", "Filters\\Filter0",
         [](Registry& r) {
             // Actions is planted with the right type, which shows that the bad values after it
             // don't spoil the rest of the record.
             r.WriteInteger("Actions", FilterEnabled | FilterHide);
             r.WriteString("ColorToSet", "255");
             r.WriteString("ApplyOn", "2");
             r.WriteInteger("Filter", 7);
         },
         [](const TPrefs& p) {
             const TFilter& f = *p.GetFilters().Get(0);
             return f.Actions.Value() == (FilterEnabled | FilterHide) && f.ColorToSet == 0 && f.ApplyOn == 0
                 && f.Filter.empty();
         }},
        {"ignore entry without Events or Exclude has neither", "Ignore\\Record0",
         [](Registry& r) { r.WriteString("Mask", "*"); },
         [](const TPrefs& p) {
             const TIgnore& e = *p.GetIgnore().Get(0);
             return e.Mask == "*" && e.Events.Value() == 0 && !e.Exclude;
         }},
        {"ignore Exclude of any nonzero value is true", "Ignore\\Record0",
         [](Registry& r) { r.WriteInteger("Exclude", 2); },
         [](const TPrefs& p) { return p.GetIgnore().Get(0)->Exclude; }},
        {"ignore list without Enabled stays on", "Ignore",
         [](Registry&) {},
         [](const TPrefs& p) { return p.GetIgnore().IsEnabled(); }},
        {"ignore Enabled as a string stays on", "Ignore",
         [](Registry& r) { r.WriteString("Enabled", "0"); },
         [](const TPrefs& p) { return p.GetIgnore().IsEnabled(); }},
        {"double-click Action keeps its low byte", "DoubleClickActions\\Channel",
         [](Registry& r) { r.WriteInteger("Action", 0x101); },
         [](const TPrefs& p) { return p.GetDblClickAction(DblClickChannel).Kind == DblClickOpenQuery; }},
        {"sound Enabled of another type keeps the slot off", "Sounds",
         [](Registry& r) {
             // The number in the value name is the slot: 3 is SoundDisconnect and 4 is SoundQuery.
             // Slot 4 has no file at all and still counts as enabled, since 9 is nonzero.
             r.WriteString("File3", "/snd/x.wav");
             r.WriteString("Enabled3", "1");
             r.WriteInteger("Enabled4", 9);
         },
         [](const TPrefs& p) {
             return !p.GetSounds().IsEnabled(SoundDisconnect) && p.GetSounds().IsEnabled(SoundQuery);
         }},
    };
    for (const Case& c : cases) {
        TempHome home;
        // Both lists get a Count of 1 in every case, so the Get(0) calls in the table find a
        // record. Planting into the same key afterwards adds values and leaves Count in place.
        for (const char* list : {"Filters", "Ignore"})
            Plant(Key(list), [](Registry& r) { r.WriteInteger("Count", 1); });
        Plant(Key(c.key), c.plant);
        TPrefs prefs;
        prefs.Load();
        EXPECT_TRUE(c.holds(prefs)) << c.name;
    }
}

TEST_F(ListStorage, ShorterListsLeaveNoTrace)
{
    TPrefs prefs;
    for (int i = 0; i < 6; ++i) {
        Append<TFilter>(prefs.GetFilters()).Name = "f" + std::to_string(i);
        Append<TAlias>(prefs.GetAliases()).Name = "a" + std::to_string(i);
        Append<TIgnore>(prefs.GetIgnore()).SetMask("m" + std::to_string(i));
    }
    prefs.Save();
    ASSERT_EQ(SubkeysOf(Key("Filters")).size(), 6u);

    // Shrinks each list from six records to two under new names. Saving must then remove subkeys 2
    // to 5, not just overwrite the first two.
    prefs.GetFilters().Clear();
    prefs.GetAliases().Clear();
    prefs.GetIgnore().Clear();
    for (int i = 0; i < 2; ++i) {
        Append<TFilter>(prefs.GetFilters()).Name = "g" + std::to_string(i);
        Append<TAlias>(prefs.GetAliases()).Name = "b" + std::to_string(i);
        Append<TIgnore>(prefs.GetIgnore()).SetMask("n" + std::to_string(i));
    }
    prefs.Save();
    // Compares names and not only the number, so leftovers such as Filter5 or a gap in the
    // numbering would both fail.
    EXPECT_EQ(SubkeysOf(Key("Filters")), (std::vector<std::string>{"Filter0", "Filter1"}));
    EXPECT_EQ(SubkeysOf(Key("Aliases")), (std::vector<std::string>{"Record0", "Record1"}));
    EXPECT_EQ(SubkeysOf(Key("Ignore")), (std::vector<std::string>{"Record0", "Record1"}));

    TPrefs loaded;
    loaded.Load();
    EXPECT_EQ(Dump(loaded), Dump(prefs));
}

TEST_F(ListStorage, FailedWritesEndOnlyTheirStep)
{
    IgnoreMgr ignore;
    ignore.SetEnabled(false);
    Append<TIgnore>(ignore).SetMask("a!*@*");
    TFilter filter;
    filter.Name = "n";
    {
        // The inner block ends this registry's life before another one is opened for reading.
        Registry registry;
        FailRegistryWrite(1);  // "Count": "Enabled" is skipped, the records are not
        ignore.Save(registry, Key("Ignore"));
        // The number counts writes from this call onwards, and just that one write fails: Actions
        // and ColorToSet succeed, then ApplyOn fails. The earlier call with 1 shows the same, as
        // the record's Mask is written after the failure.
        FailRegistryWrite(3);  // "ApplyOn" ends the record
        filter.Save(registry, Key("Filters\\Filter0"));
        // Zero switches the failures off again; left on, the setting could reach into later
        // writes.
        FailRegistryWrite(0);
        ASSERT_TRUE(registry.Commit());
    }
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(Key("Ignore"), false));
    // The key exists but holds neither Count nor Enabled, while the record below it is complete.
    EXPECT_EQ(registry.GetValueNames(), std::vector<std::string>{});
    ASSERT_TRUE(registry.OpenKey(Key("Ignore\\Record0"), false));
    EXPECT_EQ(registry.ReadString("Mask"), "a!*@*");
    ASSERT_TRUE(registry.OpenKey(Key("Filters\\Filter0"), false));
    // Name was set to "n" but is absent, because the record stops at its first failed write.
    EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"Actions", "ColorToSet"}));
}
