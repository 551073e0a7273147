/*
 * Checks that Seal and Unseal protect a secret with a key file kept in the user's home folder,
 * which the first Seal creates and Unseal only reads. A TempHome precedes the first Seal or Unseal
 * in each test, so the key file starts out absent. Some tests then damage the blob, the key file
 * or the folder and expect std::nullopt, and the last one follows a password through a Registry
 * and searches the files on disk for it.
 */
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/Secrets.h"
#include "tests/support/ProcessRace.h"
#include "tests/support/TempHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A failed read is recorded by EXPECT_TRUE but does not stop the caller, which still gets whatever
// text holds.
std::string FileText(const std::filesystem::path& path)
{
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, text)) << path;
    return text;
}

std::string Hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // The cast matters where char is signed: 0xC3 would be negative and its shift would index
        // before the table. As unsigned it gives 12 and 3, so "c3".
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

}  // namespace

TEST(Secrets, SealedBytesOpenAgain)
{
    TempHome home;
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    for (const std::string& plain : {std::string(), std::string("hunter2"), allBytes, std::string(5000, 'p')}) {
        const auto blob = Seal(plain);
        ASSERT_TRUE(blob);
        // Searching for an empty string finds it at position 0 of any blob, so the check would
        // fail for the empty secret.
        if (!plain.empty()) {
            EXPECT_EQ(blob->find(plain), std::string::npos);
        }
        EXPECT_EQ(Unseal(*blob), plain);
    }
    EXPECT_NE(Seal("same"), Seal("same")) << "every seal takes a fresh nonce";
}

TEST(Secrets, KeyFileIsMadeOncePrivate)
{
    TempHome home;
    ASSERT_TRUE(Seal("x"));
    EXPECT_EQ(SecretKeyFile(), std::filesystem::path(home.Path()) / "secret.key");
    struct stat st {};
    ASSERT_EQ(stat(SecretKeyFile().c_str(), &st), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so those must be
    // clear too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string key = FileText(SecretKeyFile());
    ASSERT_TRUE(Seal("y"));
    EXPECT_EQ(FileText(SecretKeyFile()), key);
    // The one entry counted is secret.key itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 1) << "no temporary left";
}

TEST(Secrets, UnsealWithoutAKeyMakesNone)
{
    TempHome home;
    EXPECT_EQ(Unseal(std::string(60, 'x')), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(SecretKeyFile()));
}

TEST(Secrets, ChangedOrForeignBlobsDoNotOpen)
{
    TempHome home;
    const std::string blob = *Seal("secret password");
    // Flipping the lowest bit of one byte at a time leaves no part of the blob that may change
    // unnoticed.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string tampered = blob;
        tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
        EXPECT_EQ(Unseal(tampered), std::nullopt) << "byte " << i;
    }
    // Runs from the empty blob up to one byte short of the whole.
    for (std::size_t length = 0; length < blob.size(); ++length)
        EXPECT_EQ(Unseal(blob.substr(0, length)), std::nullopt) << "length " << length;
    EXPECT_EQ(Unseal(blob + "x"), std::nullopt);
    EXPECT_EQ(Unseal("secret password"), std::nullopt);

    TempHome otherUser;
    // No Seal has run under this second home, so it holds no key for the blob.
    EXPECT_EQ(Unseal(blob), std::nullopt);
}

TEST(Secrets, KeyThatCannotBeMadeOrReadRefusesToSeal)
{
    TempDir dir;
    const std::string file = dir.Path() + "/not-a-folder";
    // The unnamed stream closes at the end of the statement, so the file exists before a path is
    // built beneath it. No folder can be made under a regular file, which leaves the key nowhere
    // to go.
    std::ofstream(file) << "x";
    TempHome home;
    setenv("VELKO_HOME", (file + "/velko").c_str(), 1);
    EXPECT_EQ(Seal("pw"), std::nullopt);

    setenv("VELKO_HOME", home.Path().c_str(), 1);
    // Five bytes instead of the 32 that a key file holds.
    ASSERT_TRUE(WriteFileAtomically(SecretKeyFile(), "short"));
    EXPECT_EQ(Seal("pw"), std::nullopt);
    EXPECT_EQ(FileText(SecretKeyFile()), "short") << "an unusable key file is never replaced";
}

TEST(Secrets, ProcessesRacingToMakeTheKeyShareOne)
{
    TempHome home;
    EXPECT_TRUE(RaceChildren(4, [&](int id) {
        const auto blob = Seal("shared");
        return blob && WriteFileAtomically(home.Path() + "/blob" + std::to_string(id), *blob);
    }));
    // If two children had sealed with different keys, at most one of those keys could be on disk
    // now and the other child's blob would not open.
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(Unseal(FileText(home.Path() + "/blob" + std::to_string(id))), "shared") << id;
}

TEST(Secrets, NoPlaintextInTheStore)
{
    TempHome home;
    const std::string password = "Pa55 w0rd%\xC3\xA7";
    {
        // The inner scope destroys this Registry before the files are read and before a second one
        // opens the same key.
        Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\Servers", true));
        const auto sealed = Seal(password);
        ASSERT_TRUE(sealed);
        EXPECT_TRUE(registry.WriteBinary("Password", *sealed));
    }
    for (const std::filesystem::path& file : {RegistryFile(), SecretKeyFile()}) {
        const std::string text = FileText(file);
        // The short prefix "Pa55" has no space, percent sign or non-ASCII byte, so it is found
        // even where a store escapes those. The hex forms catch binary values written as digits:
        // "Pa55" becomes "50613535".
        for (const std::string& form : {password, std::string("Pa55"), Hex(password), Hex("Pa55")})
            EXPECT_EQ(text.find(form), std::string::npos) << file << " holds " << form;
    }
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\Servers", false));
    EXPECT_EQ(Unseal(registry.ReadBinary("Password").value_or("")), password);
}
