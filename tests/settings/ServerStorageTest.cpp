/*
 * Tests how a tree of TServer nodes is written to the registry-like store and read back, including
 * damaged, partial and outdated contents. A typical test builds a tree, calls SaveServerTree and
 * loads into a different object, so what it checks can only have come from the store. Where a test
 * needs contents that a save would not produce, it plants raw values under the servers key first.
 * The fixture's home directory is held for the length of one test, and StoreText gives the whole
 * store file for searches and comparisons.
 */
#include "BuildInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/Secrets.h"
#include "settings/Server.h"
#include "tests/settings/PlantInStore.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// Joins with a backslash, so "Child0\\Channels" names a key two levels below the servers key.
// Without an argument it gives the key of the root node itself.
std::string ServersKey(std::string_view relative = {})
{
    std::string key(kServersKey);
    if (!relative.empty())
        key += "\\" + std::string(relative);
    return key;
}

// The host is built from the description, so "server" gets server.example.org. The parent owns the
// node; the returned pointer is borrowed and must not be used once the parent has dropped its
// children.
TServer* AddServer(TServer& parent, std::string_view descr, std::string_view password = {})
{
    auto node = std::make_unique<TServer>();
    node->Descr = descr;
    node->Host = std::string(descr) + ".example.org";
    node->Port = "6667";
    node->Password = password;
    return parent.AddChild(std::move(node));
}

class ServerStore : public testing::Test {
protected:
    static std::string StoreText()
    {
        std::string text;
        ReadWholeFile(RegistryFile(), text);
        return text;
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own TempHome.
    TempHome home_;
};

}  // namespace

TEST_F(ServerStore, EveryFieldLoadsAgain)
{
    TServer root;
    root.ApplyRootDefaults();
    TServer* node = AddServer(root, "server", "s3cret");
    node->Username = "user";
    node->Realname = "Real Name";
    node->SetNicks("one, two");
    node->AwayNick = "gone";
    node->Flags.SetValue(SRV_AUTO_CONNECT | SRV_AWAY_RANDOM | SRV_INHERIT_EVENTS);
    node->ReconnectDelay = 30;
    node->FailureAction = FailureNextServer;
    node->Part = "part";
    node->Quit = "quit";
    node->Finger = "finger";
    node->Away = "away";
    node->PartFile = "p.txt";
    node->QuitFile = "q.txt";
    node->FingerFile = "f.txt";
    node->AwayFile = "a.txt";
    node->SetChannels({"#one", "#two"});
    node->SetCommands({"MODE me +x", "JOIN #three"});
    // Gives 0, 1, 2, 0, 1, 2 and so on. Neighbouring entries differ, so values stored one place
    // off would be noticed.
    for (std::size_t i = 0; i < kEventDisplayCount; ++i)
        node->EventDisplay[i] = static_cast<std::uint32_t>(i % 3);
    ASSERT_TRUE(SaveServerTree(root));

    // No root defaults are applied to this object, so the "Default" description and the nick below
    // must have been read from the store.
    TServer loaded;
    LoadServerTree(loaded);
    EXPECT_EQ(loaded.Descr, "Default");
    EXPECT_EQ(loaded.Nicks, (std::vector<std::string>{"VelkoUser"}));
    ASSERT_EQ(loaded.ChildCount(), 1u);
    const TServer& back = *loaded.ChildAt(0);
    EXPECT_EQ(back.GetParent(), &loaded);
    EXPECT_EQ(back.Host, "server.example.org");
    EXPECT_EQ(back.Password, "s3cret");
    EXPECT_EQ(back.Username, "user");
    EXPECT_EQ(back.Realname, "Real Name");
    EXPECT_EQ(back.Nicks, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(back.AwayNick, "gone");
    EXPECT_EQ(back.Flags.Value(), node->Flags.Value());
    EXPECT_EQ(back.ReconnectDelay, 30u);
    EXPECT_EQ(back.FailureAction, FailureNextServer);
    EXPECT_EQ(back.Quit, "quit");
    EXPECT_EQ(back.AwayFile, "a.txt");
    EXPECT_EQ(back.Channels, node->Channels);
    EXPECT_EQ(back.Commands, node->Commands);
    EXPECT_EQ(back.EventDisplay, node->EventDisplay);
    // Searches the whole file, so the password may not appear in clear text under any key or value
    // name.
    EXPECT_EQ(StoreText().find("s3cret"), std::string::npos);
}

TEST_F(ServerStore, ShrunkGroupLeavesNoChildKeys)
{
    TServer root;
    // Children are stored by position: a to e take Child0 to Child4. After the second save c sits
    // in Child1, where b and its password were.
    for (const char* name : {"a", "b", "c", "d", "e"})
        AddServer(root, name, std::string("password-of-") + name);
    ASSERT_TRUE(SaveServerTree(root));
    root.ClearChildren();
    for (const char* name : {"a", "c", "e"})
        AddServer(root, name);
    ASSERT_TRUE(SaveServerTree(root));

    TServer loaded;
    LoadServerTree(loaded);
    ASSERT_EQ(loaded.ChildCount(), 3u);
    EXPECT_EQ(loaded.ChildAt(1)->Descr, "c");
    // c has no password of its own, so anything but an empty string would be left over from b.
    EXPECT_EQ(loaded.ChildAt(1)->Password, "");
    Registry registry;
    EXPECT_TRUE(registry.KeyExists(ServersKey("Child2")));
    EXPECT_FALSE(registry.KeyExists(ServersKey("Child3")));
    EXPECT_FALSE(registry.KeyExists(ServersKey("Child4")));
}

TEST_F(ServerStore, StaleChildKeysOfAnySpellingGo)
{
    // A save must drop keys made of "Child" and a number, in upper case or with a leading zero
    // too. "Children" starts the same way but has no number, so it stays; the count of children is
    // a value of that same name.
    for (const char* key : {"Child1", "CHILD7", "Child01", "Children", "Channels"})
        Plant(ServersKey(key), [](Registry& r) { r.WriteString("Host", "stale"); });
    TServer root;
    AddServer(root, "kept");
    ASSERT_TRUE(SaveServerTree(root));
    Registry registry;
    EXPECT_TRUE(registry.KeyExists(ServersKey("Child0")));
    EXPECT_FALSE(registry.KeyExists(ServersKey("Child1")));
    EXPECT_FALSE(registry.KeyExists(ServersKey("Child7")));
    EXPECT_FALSE(registry.KeyExists(ServersKey("Child01")));
    EXPECT_TRUE(registry.KeyExists(ServersKey("Children"))) << "not a child key";
}

TEST_F(ServerStore, MissingValuesAndKeys)
{
    // The count promises two children but only Child0 gets a key, so the second node has to be
    // created from nothing.
    Plant(ServersKey(), [](Registry& r) { r.WriteInteger("Children", 2); });
    Plant(ServersKey("Child0"), [](Registry& r) {
        r.WriteString("Descr", "first");
        r.WriteString("Nicks", "newbie newbie_");
        // Only the low byte is kept, and that of 0x100 is 0.
        r.WriteInteger("FailureAction", 0x100);
    });
    Plant(ServersKey("Child0\\Channels"), [](Registry& r) {
        r.WriteInteger("Count", 2);
        // Count says 2 but Channel1 is absent. The list keeps its length and the gap becomes an
        // empty string.
        r.WriteString("Channel0", "#first");
    });
    // CR LF, a lone CR and a lone LF each count as one line break, and the final break adds no
    // empty command.
    Plant(ServersKey("Child0\\Commands"), [](Registry& r) { r.WriteString("OnConnect", "a\r\nb\rc\nd\r\n"); });

    TServer root;
    root.ApplyRootDefaults();
    LoadServerTree(root);
    EXPECT_EQ(root.Descr, "") << "an existing key overwrites the root defaults";
    EXPECT_TRUE(root.Nicks.empty());
    ASSERT_EQ(root.ChildCount(), 2u);
    const TServer& first = *root.ChildAt(0);
    EXPECT_EQ(first.FailureAction, 0) << "low byte";
    EXPECT_EQ(first.Nicks, (std::vector<std::string>{"newbie", "newbie_"})) << "a stored list split at blanks";
    EXPECT_EQ(first.Channels, (std::vector<std::string>{"#first", ""}));
    EXPECT_EQ(first.Commands, (std::vector<std::string>{"a", "b", "c", "d"}));
    const TServer& second = *root.ChildAt(1);
    EXPECT_EQ(second.Descr, "");
    EXPECT_EQ(second.FailureAction, FailureNothing);
    EXPECT_EQ(second.Flags.Value(), 0u);
    // The cast gives the three pointers one common type; without it the element type of the braced
    // list could not be deduced.
    for (const TServer* node : {static_cast<const TServer*>(&root), &first, &second}) {
        EXPECT_EQ(node->Part, DefaultPartMessage());
        EXPECT_EQ(node->Quit, DefaultQuitMessage());
        EXPECT_EQ(node->Finger, DefaultFingerMessage());
        EXPECT_EQ(node->Away, DefaultAwayMessage());
    }
    EXPECT_NE(DefaultQuitMessage().find(std::string(" - Get it at ") + VELKO_HOME_PAGE), std::string::npos);
}

TEST_F(ServerStore, NoStoredTree)
{
    // Without a servers key, loading leaves the defaults in place. This differs from a key that
    // exists but lacks values, which blanks the description.
    TServer root;
    root.ApplyRootDefaults();
    LoadServerTree(root);
    EXPECT_EQ(root.Descr, "Default");
    EXPECT_EQ(root.Port, "6667");
    EXPECT_EQ(root.Quit, DefaultQuitMessage());
    EXPECT_EQ(root.ChildCount(), 0u);
}

TEST_F(ServerStore, PlainPasswordIsSealedByTheNextSave)
{
    Plant(ServersKey(), [](Registry& r) { r.WriteInteger("Children", 1); });
    // A password stored as a plain string is accepted on loading, and the next save turns it into
    // a binary value.
    Plant(ServersKey("Child0"), [](Registry& r) { r.WriteString("Password", "legacy-pw"); });
    TServer root;
    LoadServerTree(root);
    ASSERT_EQ(root.ChildCount(), 1u);
    EXPECT_EQ(root.ChildAt(0)->Password, "legacy-pw");

    ASSERT_TRUE(SaveServerTree(root));
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(ServersKey("Child0"), false));
    EXPECT_EQ(registry.GetDataType("Password"), RegistryType::Binary);
    EXPECT_EQ(StoreText().find("legacy-pw"), std::string::npos);
    TServer again;
    LoadServerTree(again);
    EXPECT_EQ(again.ChildAt(0)->Password, "legacy-pw");
}

TEST_F(ServerStore, PasswordThatDoesNotOpenReadsEmpty)
{
    const std::string blob = Seal("pw").value();
    // Changes the last byte and keeps the length, so the blob no longer opens. Loading then goes
    // on with an empty password instead of the damaged bytes.
    Plant(ServersKey(), [&](Registry& r) { r.WriteBinary("Password", blob.substr(0, blob.size() - 1) + "x"); });
    TServer root;
    LoadServerTree(root);
    EXPECT_EQ(root.Password, "");
}

TEST_F(ServerStore, TreeIsWrittenWholeOrNotAtAll)
{
    TServer root;
    AddServer(root, "old");
    ASSERT_TRUE(SaveServerTree(root));
    const std::string before = StoreText();

    root.ClearChildren();
    AddServer(root, "a");
    AddServer(root, "b", "pw");
    // The number depends on how many values a node writes, so adding or dropping a stored field
    // moves the point of failure and may take it out of the second child.
    FailRegistryWrite(45);  // inside the second child
    EXPECT_FALSE(SaveServerTree(root));
    FailRegistryWrite(0);
    EXPECT_EQ(StoreText(), before);

    // The tree still holds b with a password, so saving needs the key file, which is now unusable.
    // The save must fail as a whole and not store b without its password.
    ASSERT_TRUE(WriteFileAtomically(SecretKeyFile(), "short"));
    EXPECT_FALSE(SaveServerTree(root)) << "a password that cannot be sealed";
    EXPECT_EQ(StoreText(), before);
}

TEST_F(ServerStore, NextServerComesFromTheStoredTree)
{
    TServer root;
    TServer* group = AddServer(root, "net");
    // Clearing the host that the helper filled in leaves "net" as a pure group.
    group->Host.clear();
    AddServer(*group, "a")->SetNicks("nick-of-a");
    AddServer(*group, "c");
    // NextServer takes no tree as an argument and reads the stored one, so the save has to come
    // first.
    ASSERT_TRUE(SaveServerTree(root));

    TServer copy;
    // The upper-case C still matches c.example.org. c is the last of its group, so the search
    // wraps round to a, and the copy takes over a's nicks as well as its host.
    copy.Host = "C.example.org";
    copy.Port = "6667";
    copy.NextServer();
    EXPECT_EQ(copy.Host, "a.example.org");
    EXPECT_EQ(copy.Nicks, (std::vector<std::string>{"nick-of-a"}));
    EXPECT_EQ(copy.ChildCount(), 0u);

    TServer lost;
    // This host is not in the stored tree, so the node stays as it is.
    lost.Host = "elsewhere.example.org";
    lost.NextServer();
    EXPECT_EQ(lost.Host, "elsewhere.example.org");
}
