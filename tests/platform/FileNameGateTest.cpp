#include "platform/FileNameGate.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNameGate, ReducesAReceivedNameToASafeBaseName)
{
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
    };
    for (const auto& [received, safe] : cases)
        EXPECT_EQ(SafeBaseName(received), safe) << received;
}

TEST(FileNameGate, JoinsOnlySafeNamesDirectlyInsideTheFolder)
{
    const std::filesystem::path folder = "/home/u/Downloads/";
    EXPECT_EQ(JoinInsideFolder(folder, "x.txt"), std::filesystem::path("/home/u/Downloads/x.txt"));
    EXPECT_EQ(JoinInsideFolder("/home/u/Downloads", "x.txt"), std::filesystem::path("/home/u/Downloads/x.txt"));
    EXPECT_EQ(JoinInsideFolder("/home/u/./Downloads/", "x"), std::filesystem::path("/home/u/Downloads/x"));
    for (const char* unsafe : {"", "..", "../x", "a/b", ".profile", "/etc/passwd", "x\n"})
        EXPECT_EQ(JoinInsideFolder(folder, unsafe), std::nullopt) << unsafe;
}

TEST(FileNameGate, DecimalWords)
{
    EXPECT_EQ(ParseDecimal32("3232235777"), 3232235777u);
    EXPECT_EQ(ParseDecimal32("4294967295"), 4294967295u);
    EXPECT_EQ(ParseDecimal64("5000000000"), 5000000000u);
    for (const char* bad : {"", "abc", "12a", "-1", "+5", " 5", "4294967296"})
        EXPECT_EQ(ParseDecimal32(bad), std::nullopt) << bad;
    for (const char* bad : {"-1", "18446744073709551616", "1e9"})
        EXPECT_EQ(ParseDecimal64(bad), std::nullopt) << bad;
}

TEST(FileNameGate, RefusesPeersThatAreNoPeers)
{
    struct Case {
        std::uint32_t address;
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
