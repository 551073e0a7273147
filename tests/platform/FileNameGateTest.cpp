/*
 * Tests how a file name offered by a peer becomes a path in the download folder, and which
 * numbers, addresses and ports in an offer are accepted. A name is first reduced by SafeBaseName
 * and then shortened by FitFileName to the limit that FileNameLimit finds for the folder.
 * UntakenFileName picks a numbered variant when the name is in use, and JoinInsideFolder builds
 * the path but refuses a name that has not been reduced.
 */
#include "platform/FileNameGate.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace {

std::string Times(std::string_view text, int n)
{
    std::string all;
    for (int i = 0; i < n; ++i)
        all += text;
    return all;
}

// The name a received file is stored under, in a folder that takes names of
// 255 bytes.
TEST(FileNameGate, ReducesAReceivedNameToASafeBaseNameThatFits)
{
    const std::string e = "\xC3\xA9";            // é, 2 bytes
    const std::string sun = "\xE6\x97\xA5";      // 日, 3 bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // 😀, 4 bytes
    // Both slash and backslash end a folder part, leading dots and control bytes go, and a name
    // with nothing left becomes empty. Shortening takes from the stem and by whole characters: 128
    // two-byte characters are 256 bytes, and 127 of them make 254, as 255 would split one. With
    // ".mp3", 62 four-byte characters make 252 bytes, while 63 would make 256. Only the last
    // extension is kept, so ".tar.gz" ends as ".gz".
    const std::pair<std::string, std::string> cases[] = {
        {"file.txt", "file.txt"},
        {"../x", "x"},
        {"../../.profile", "profile"},
        {"/etc/passwd", "passwd"},
        {"..\\x", "x"},
        {"C:\\Users\\a\\song.mp3", "song.mp3"},
        {".hidden", "hidden"},
        {"...", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
        {"a\x01\x1F" "b\x7F.txt", "ab.txt"},
        {"/.\n./x", "x"},
        {"r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
        {"name with blanks", "name with blanks"},
        // Too long for the file system: the extension stays, UTF-8 stays whole.
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(256, 'a'), std::string(255, 'a')},
        {std::string(252, 'a') + ".txt", std::string(251, 'a') + ".txt"},
        {std::string(1000, 'x'), std::string(255, 'x')},
        {"../" + std::string(992, 'b') + ".tar.gz", std::string(252, 'b') + ".gz"},
        {Times(e, 128), Times(e, 127)},
        {Times(sun, 84) + ".txt", Times(sun, 83) + ".txt"},
        {Times(smile, 249) + ".mp3", Times(smile, 62) + ".mp3"},
        {Times(e, 500), Times(e, 127)},
        {std::string(990, 'c') + "." + sun + sun, std::string(248, 'c') + "." + sun + sun},
        // Not UTF-8 (Windows-1252): any byte ends a character.
        {std::string(256, '\xE9'), std::string(255, '\xE9')},
        // No extension: too long to be one.
        {"a." + std::string(998, 'b'), "a." + std::string(253, 'b')},
    };
    for (const auto& [received, used] : cases) {
        // Reducing comes before fitting, so that folder parts do not use up the limit and the
        // extension is that of the base name.
        const std::string name = FitFileName(SafeBaseName(received), 255);
        EXPECT_EQ(name, used) << received;
        EXPECT_LE(name.size(), 255u);
    }
}

// Another name for a file, for a name that is taken: a counter before the
// extension, within the limit and with whole characters.
TEST(FileNameGate, ANumberedNameKeepsTheExtensionAndFitsTheLimit)
{
    const std::string e = "\xC3\xA9";
    // The counter's bytes are taken from the stem. " (2)" and ".txt" need 4 bytes each, which
    // leaves 247 of 255. " (10)" needs 5, which leaves 250, or 125 two-byte characters. "
    // (999).bin" needs 10, and the 245 left hold 122 characters, 244 bytes.
    const struct {
        std::string name;
        int number;
        std::string numbered;
    } cases[] = {
        {"offer.bin", 2, "offer (2).bin"},
        {"noext", 3, "noext (3)"},
        {"archive.tar.gz", 12, "archive.tar (12).gz"},
        {std::string(251, 'a') + ".txt", 2, std::string(247, 'a') + " (2).txt"},
        {Times(e, 127), 10, Times(e, 125) + " (10)"},
        {Times(e, 125) + "x.bin", 999, Times(e, 122) + " (999).bin"},
    };
    for (const auto& c : cases) {
        const std::string numbered = NumberedFileName(c.name, c.number, 255);
        EXPECT_EQ(numbered, c.numbered) << c.name;
        EXPECT_LE(numbered.size(), 255u);
    }

    const std::set<std::string> taken{"a.bin", "a (2).bin", "a (4).bin"};
    const auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(UntakenFileName("b.bin", 255, isTaken), "b.bin");
    // Counting starts at 2 and stops at the first free number, so the gap at 3 is used although 4
    // is taken.
    EXPECT_EQ(UntakenFileName("a.bin", 255, isTaken), "a (3).bin");
    // The search has an end: if every candidate is taken, the result is nullopt and not an endless
    // loop.
    EXPECT_EQ(UntakenFileName("a.bin", 255, [](const std::string&) { return true; }), std::nullopt);
}

TEST(FileNameGate, TheLimitIsTheFolderFileSystemsOwn)
{
    const TempDir dir;
    const std::filesystem::path folder = dir.Path();
    const long own = pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(own, 0);
    EXPECT_EQ(FileNameLimit(folder), static_cast<std::size_t>(own));
    EXPECT_EQ(FileNameLimit(folder / "not" / "made"), static_cast<std::size_t>(own)) << "the nearest that exists";
    // A relative name with no existing folder in it gives no file system to ask, so NAME_MAX is
    // the fallback.
    EXPECT_EQ(FileNameLimit("not-made-here"), static_cast<std::size_t>(NAME_MAX));

    // The offered name has 304 bytes. Opening it must fail, which shows that the limit is a real
    // one here, and the fitted name must then open in the same folder.
    const std::string offered = std::string(300, 'n') + ".bin";
    const std::string fitted = FitFileName(offered, FileNameLimit(folder));
    const int refused = open((folder / offered).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Saved at once, because the checks that follow may change errno.
    const int error = errno;
    EXPECT_LT(refused, 0);
    EXPECT_EQ(error, ENAMETOOLONG);
    const int fd = open((folder / fitted).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << fitted;
    close(fd);
}

TEST(FileNameGate, JoinsOnlySafeNamesDirectlyInsideTheFolder)
{
    const std::filesystem::path folder = "/home/u/Downloads/";
    EXPECT_EQ(JoinInsideFolder(folder, "x.txt"), std::filesystem::path("/home/u/Downloads/x.txt"));
    EXPECT_EQ(JoinInsideFolder("/home/u/Downloads", "x.txt"), std::filesystem::path("/home/u/Downloads/x.txt"));
    EXPECT_EQ(JoinInsideFolder("/home/u/./Downloads/", "x"), std::filesystem::path("/home/u/Downloads/x"));
    // Such names are refused, not repaired: "../x" gives nullopt here, while SafeBaseName would
    // turn it into "x".
    for (const char* unsafe : {"", "..", "../x", "a/b", ".profile", "/etc/passwd", "x\n"})
        EXPECT_EQ(JoinInsideFolder(folder, unsafe), std::nullopt) << unsafe;
}

TEST(FileNameGate, DecimalWords)
{
    EXPECT_EQ(ParseDecimal32("3232235777"), 3232235777u);
    EXPECT_EQ(ParseDecimal32("4294967295"), 4294967295u);
    EXPECT_EQ(ParseDecimal64("5000000000"), 5000000000u);
    // 4294967296 is one more than 32 bits hold and must be refused, not wrapped to 0. Signs and
    // blanks are refused too.
    for (const char* bad : {"", "abc", "12a", "-1", "+5", " 5", "4294967296"})
        EXPECT_EQ(ParseDecimal32(bad), std::nullopt) << bad;
    for (const char* bad : {"-1", "18446744073709551616", "1e9"})
        EXPECT_EQ(ParseDecimal64(bad), std::nullopt) << bad;
}

TEST(FileNameGate, RefusesPeersThatAreNoPeers)
{
    struct Case {
        std::uint32_t address;
        // Wider than a port needs, so that 65536 arrives as it is and can be refused instead of
        // wrapping to 0.
        std::uint32_t port;
        bool acceptable;
    };
    const Case cases[] = {
        {0xC0A80101, 5000, true},   // 192.168.1.1
        {0x7F000001, 1024, true},   // loopback
        {0, 5000, false},
        {0xFFFFFFFF, 5000, false},
        {0xE0000001, 5000, false},  // 224.0.0.1
        {0xEFFFFFFF, 5000, false},  // 239.255.255.255
        {0xF0000000, 5000, true},   // 240.0.0.0, past the groups
        {0xDFFFFFFF, 5000, true},
        {0xC0A80101, 0, false},
        {0xC0A80101, 80, false},
        {0xC0A80101, 1023, false},
        {0xC0A80101, 65535, true},
        {0xC0A80101, 65536, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptableDccPeer(c.address, c.port), c.acceptable) << std::hex << c.address << " " << c.port;
}

}  // namespace
