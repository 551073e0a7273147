/*
 * Checks that channel passwords of favourites are never left readable in the settings file. The
 * tests save and load through TPrefs and look at the stored file directly, covering a normal round
 * trip, an older plain-text password and a damaged one.
 */
#include "lists/FavouritesMgr.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::string_view kFirstFavourite = "Software\\ZubSoftware\\Velko\\Favourites\\Favourite0";

// googletest builds a new fixture for every test, so each one gets its own TempHome.
class Favourites : public testing::Test {
protected:
    // Returns the raw file contents, since reading through Registry or TPrefs would not show how a
    // password is stored.
    static std::string Store()
    {
        std::string text;
        ReadWholeFile(RegistryFile(), text);
        return text;
    }

    static RegistryType PasswordType()
    {
        Registry registry;
        EXPECT_TRUE(registry.OpenKey(kFirstFavourite, false));
        return registry.GetDataType("Password");
    }

    TempHome home_;
};

}  // namespace

TEST_F(Favourites, KeysAreStoredSealed)
{
    {
        TPrefs prefs;
        auto favourite = std::make_unique<TFavourite>();
        favourite->Channel = "#velko";
        favourite->Description = "home";
        favourite->Network = "TestNet";
        favourite->Password = "channel-key-4711";
        prefs.GetFavourites().Add(std::move(favourite));
        prefs.GetFavourites().Add(std::make_unique<TFavourite>());
        prefs.Save();
    }
    EXPECT_EQ(Store().find("channel-key-4711"), std::string::npos);
    // Shows that the file was written and that plain text can be found in it; without this, the
    // check above would pass on an empty file.
    EXPECT_NE(Store().find("#velko"), std::string::npos);
    EXPECT_EQ(PasswordType(), RegistryType::Binary);

    TPrefs prefs;
    prefs.Load();
    ASSERT_EQ(prefs.GetFavourites().Count(), 2u);
    const TFavourite& back = *prefs.GetFavourites().Get(0);
    EXPECT_EQ(back.Channel, "#velko");
    EXPECT_EQ(back.Description, "home");
    EXPECT_EQ(back.Network, "TestNet");
    EXPECT_EQ(back.Password, "channel-key-4711");
    // A favourite without a password must come back with an empty one.
    EXPECT_EQ(prefs.GetFavourites().Get(1)->Password, "");
}

TEST_F(Favourites, PlainKeyIsReadAndSealedAtTheNextSave)
{
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kFirstFavourite, true));
        registry.WriteString("Channel", "#old");
        registry.WriteString("Password", "legacy-key-0815");
        ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\Favourites", false));
        registry.WriteInteger("Count", 1);
        ASSERT_TRUE(registry.Commit());
    }
    // Makes sure the password really is readable before the save, so its absence afterwards means
    // something.
    ASSERT_NE(Store().find("legacy-key-0815"), std::string::npos);

    TPrefs prefs;
    prefs.Load();
    ASSERT_EQ(prefs.GetFavourites().Count(), 1u);
    EXPECT_EQ(prefs.GetFavourites().Get(0)->Password, "legacy-key-0815");
    prefs.Save();
    EXPECT_EQ(Store().find("legacy-key-0815"), std::string::npos);
    EXPECT_EQ(PasswordType(), RegistryType::Binary);

    // A fresh load proves that the sealed form still opens to the same password.
    TPrefs again;
    again.Load();
    EXPECT_EQ(again.GetFavourites().Get(0)->Password, "legacy-key-0815");
}

TEST_F(Favourites, BlobThatDoesNotOpenReadsAsNoKey)
{
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kFirstFavourite, true));
        registry.WriteString("Channel", "#damaged");
        // Has the binary type of a sealed password but not valid contents. Only the password may
        // be lost; the channel still loads.
        registry.WriteBinary("Password", std::string(48, '\x5a'));
        ASSERT_TRUE(registry.Commit());
    }
    Registry registry;
    TFavourite favourite;
    favourite.Load(registry, kFirstFavourite);
    EXPECT_EQ(favourite.Channel, "#damaged");
    EXPECT_EQ(favourite.Password, "");
}
