/*
 * Writes script records into the registry by hand, loads them behind an existing entry, then saves
 * the list and loads it once more. Count says how many records there are, and whatever a record
 * lacks is filled with defaults: an empty file name, and enabled.
 */
#include "lists/ScriptsMgr.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr std::string_view kScriptsKey = "Software\\ZubSoftware\\Velko\\Scripts";

// Gives the subkey of one record; 2 leads to a key that ends in "Record2".
std::string RecordKey(int i)
{
    return std::string(kScriptsKey) + "\\Record" + std::to_string(i);
}

}  // namespace

TEST(ScriptsList, LoadsEntriesWithTheirDefaults)
{
    TempHome home;
    Registry registry;
    struct Stored {
        const char* file;  // nullptr: no subkey
        std::optional<std::uint32_t> enabled;
        bool enabledAsText = false;
    };
    const Stored stored[] = {
        {"/home/u/first.vphp", 0u},
        {"/home/u/second.vphp", std::nullopt},
        {"/home/u/third.vphp", 7u},
        {"/home/u/fourth.vphp", std::nullopt, true},
        {nullptr, std::nullopt},
    };
    ASSERT_TRUE(registry.OpenKey(kScriptsKey, true));
    registry.WriteInteger("Count", 5);
    for (int i = 0; i < 5; ++i) {
        if (!stored[i].file)
            continue;
        // Makes the record's key the current one, so the writes below go there.
        ASSERT_TRUE(registry.OpenKey(RecordKey(i), true));
        registry.WriteString("File", stored[i].file);
        if (stored[i].enabled)
            registry.WriteInteger("Enabled", *stored[i].enabled);
        // Stored as text, the "0" does not count as a number, so the fourth script keeps the
        // default and stays enabled.
        if (stored[i].enabledAsText)
            registry.WriteString("Enabled", "0");
    }

    ScriptsMgr scripts;
    auto earlier = std::make_unique<TScript>();
    earlier->File = "/already/there.vphp";
    scripts.Add(std::move(earlier));
    scripts.Load(registry, kScriptsKey);
    ASSERT_EQ(scripts.Count(), 6u) << "appended behind the entry already there";
    // One earlier entry and five records make six. The 7 counts as enabled, and the record without
    // a subkey still takes the last place.
    const struct {
        const char* file;
        bool enabled;
    } expected[] = {
        {"/already/there.vphp", true}, {"/home/u/first.vphp", false}, {"/home/u/second.vphp", true},
        {"/home/u/third.vphp", true},  {"/home/u/fourth.vphp", true}, {"", true},
    };
    for (std::size_t i = 0; i < scripts.Count(); ++i) {
        EXPECT_EQ(scripts.Get(i)->File, expected[i].file) << i;
        EXPECT_EQ(scripts.Get(i)->Enabled, expected[i].enabled) << i;
    }

    // Clears the records written by hand, so that the second load can only find what Save wrote.
    DeleteRegistryKeyTree(registry, kScriptsKey);
    scripts.Save(registry, kScriptsKey);
    ScriptsMgr back;
    back.Load(registry, kScriptsKey);
    ASSERT_EQ(back.Count(), 6u);
    EXPECT_FALSE(back.Get(1)->Enabled);
    EXPECT_EQ(back.Get(3)->File, "/home/u/third.vphp");
}
