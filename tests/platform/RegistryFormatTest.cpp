/*
 * Tests the text form of the registry store and the tree it is read into. RegistryText writes a
 * tree as a version line, key and value lines and a closing end line, and ParseRegistryText gives
 * back an equal tree or nothing at all. CouldBeRegistryText is the looser check that also accepts
 * a beginning of such a text. The last tests cover the tree's own rules on letter case, parents
 * and deletion.
 */
#include "platform/RegistryFormat.h"
#include "tests/platform/AllBytes.h"

#include <gtest/gtest.h>

TEST(RegistryFormat, WritesKeysInOrderWithEscapes)
{
    RegistryTree tree;
    tree.SetValue("", "Top", RegistryValue::Integer(7));
    tree.SetValue("Software\\Velko", "Flags", RegistryValue::Integer(4294967295u));
    tree.SetValue("Software\\Velko", "Face Name", RegistryValue::String("Sans Serif 100%\n\xC3\xA7"));
    tree.SetValue("Software\\Velko\\Servers", "Password", RegistryValue::Binary(std::string("\x00\xff\x10", 3)));
    tree.SetValue("Software\\Velko\\Servers", "Empty", RegistryValue::String(""));
    tree.CreateKey("Software\\Velko\\DCC");
    // Values of the root come before the first key line. Keys and values are sorted, not kept in
    // the order they were set: DCC stands before Servers, and "Face Name" before Flags. The parent
    // "Software" gets a line of its own though it was never set directly. In strings a blank
    // becomes %20, a percent sign %25, a line end %0a and each byte above ASCII its own escape;
    // binary data is plain hex.
    EXPECT_EQ(RegistryText(tree),
              "velko-registry 2\n"
              "int Top 7\n"
              "key Software\n"
              "key Software\\Velko\n"
              "str Face%20Name Sans%20Serif%20100%25%0a%c3%a7\n"
              "int Flags 4294967295\n"
              "key Software\\Velko\\DCC\n"
              "key Software\\Velko\\Servers\n"
              "str Empty \n"
              "bin Password 00ff10\n"
              "end\n");
}

TEST(RegistryFormat, EveryByteSurvivesInNamesAndValues)
{
    std::string keyPart = AllBytes();
    // The backslash separates the parts of a path, so it is the one byte that a key name cannot
    // contain. Value names and data keep it.
    keyPart.erase(keyPart.find('\\'), 1);
    RegistryTree tree;
    const std::string path = "A\\" + keyPart;
    tree.SetValue(path, AllBytes(), RegistryValue::String(AllBytes()));
    tree.SetValue(path, "bin", RegistryValue::Binary(AllBytes()));
    tree.SetValue(path, "", RegistryValue::Binary(""));
    const std::string text = RegistryText(tree);
    // The output may hold printable ASCII and line ends only. Where char is signed, bytes from
    // 0x80 up are negative and fail the lower bound.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << static_cast<int>(c);
    const auto parsed = ParseRegistryText(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, tree);
    EXPECT_EQ(parsed->FindValues(path)->at(AllBytes()), RegistryValue::String(AllBytes()));
}

TEST(RegistryFormat, ParsesOnlyWellFormedText)
{
    struct Case {
        const char* what;
        std::string text;
        bool parses;
    };
    const std::string h = "velko-registry 2\n";
    const std::string e = "end\n";
    const std::string old = "velko-registry 1\n";
    // Version 2 must close with an end line, which is how a text that was cut short is told from a
    // complete one. Version 1 has no such line, so a cut text still parses there and an end line
    // is an error. An empty file is an empty store. Fields are strict: "00000000001" is refused
    // for its eleven digits although its value is 1, and 4294967296 is refused because it does not
    // fit 32 bits.
    const Case cases[] = {
        {"empty file", "", true},
        {"header and end only", h + e, true},
        {"no final line end", h + "key A\nint X 1\nend", true},
        {"blank lines", h + "\nkey A\n\nint X 1\n" + e + "\n", true},
        {"largest integer", h + "int X 4294967295\n" + e, true},
        {"upper-case hex", h + "bin X 0AfF\n" + e, true},
        {"empty binary", h + "bin X \n" + e, true},
        {"CR LF line ends", "velko-registry 2\r\nkey A\r\nint X 1\r\nend\r\n", true},
        {"CR LF line ends, older version", "velko-registry 1\r\nkey A\r\n", true},
        {"older version without an end line", old + "key A\nint X 1\n", true},
        {"older version cut mid-line", old + "key A\nstr X ab", true},
        {"header only", h, false},
        {"cut at a line", h + "key A\nint X 1\n", false},
        {"cut mid-line", h + "key A\nstr X ab", false},
        {"cut inside the end line", h + "key A\nen", false},
        {"lines after the end", h + e + "key B\n", false},
        {"two end lines", h + e + e, false},
        {"end line in the older version", old + e, false},
        {"other version", "velko-registry 3\n" + e, false},
        {"no header", "key A\n" + e, false},
        {"integer too large", h + "int X 4294967296\n" + e, false},
        {"negative integer", h + "int X -1\n" + e, false},
        {"eleven digits", h + "int X 00000000001\n" + e, false},
        {"empty integer", h + "int X \n" + e, false},
        {"missing field", h + "int X\n" + e, false},
        {"extra field", h + "str X a b\n" + e, false},
        {"double space", h + "str  X a\n" + e, false},
        {"cut escape", h + "str X a%2\n" + e, false},
        {"bad escape", h + "str X a%zz\n" + e, false},
        {"raw tab", h + "str X a\tb\n" + e, false},
        {"lone CR inside a line", h + "str X a\rb\n" + e, false},
        {"raw high byte", h + "str X \xC3\xA7\n" + e, false},
        {"odd hex", h + "bin X abc\n" + e, false},
        {"bad hex", h + "bin X zz\n" + e, false},
        {"unknown tag", h + "flt X 1.5\n" + e, false},
        {"key without path field", h + "key\n" + e, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRegistryText(c.text).has_value(), c.parses) << c.what;

    const auto crlf = ParseRegistryText("velko-registry 2\r\nkey A\r\nstr X ab\r\nend\r\n");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->FindValues("A")->at("X"), RegistryValue::String("ab")) << "no CR kept in a value";
}

TEST(RegistryFormat, WhatACutCommitLeavesLooksLikeAStore)
{
    const std::string text = RegistryText(RegistryTree());
    // Each beginning of the shortest store counts, from no bytes at all up to the full text, so a
    // first write that stopped anywhere is still recognised.
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_TRUE(CouldBeRegistryText(text.substr(0, cut))) << cut;
    EXPECT_TRUE(CouldBeRegistryText("velko-registry 1\nkey A\n"));
    // "velko-registrx" differs from the header in its last letter only, so a match on the first
    // few letters is not enough.
    for (const char* other : {"velko-registrx", "[Count]\n", "garbage"})
        EXPECT_FALSE(CouldBeRegistryText(other)) << other;
}

TEST(RegistryFormat, ParsingMakesMissingParentsAndMergesCase)
{
    // Key and value names match without regard to letter case, and the spelling seen first is
    // kept. "SOFT\velko" therefore leads to the existing parent of Deep, where x becomes 2, while
    // the X under Deep is a separate value. Leading, doubled and trailing backslashes in a path
    // add no empty parts.
    const auto tree = ParseRegistryText("velko-registry 1\n"
                                        "int Root 1\n"
                                        "key Soft\\Velko\\Deep\n"
                                        "int X 1\n"
                                        "key SOFT\\velko\n"
                                        "int x 2\n"
                                        "key \\\\Soft\\\\Other\\\n");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->HasKey("Soft"));
    EXPECT_EQ(*tree->StoredPath("soft\\VELKO\\deep"), "Soft\\Velko\\Deep");
    EXPECT_EQ(tree->SubkeyNames("Soft"), (std::vector<std::string>{"Other", "Velko"}));
    EXPECT_EQ(tree->FindValues("Soft\\Velko")->at("X"), RegistryValue::Integer(2));
    EXPECT_EQ(tree->FindValues("")->at("root"), RegistryValue::Integer(1));
}

TEST(RegistryTree, SubkeysAndDeletesStayInsideTheirKey)
{
    // In plain byte order a blank, "!" and "X" all come before the backslash, so these neighbours
    // sort between "Servers" and "Servers\Child0". Code that treats everything from "Servers"
    // onwards as one block, or compares only the beginning of the name, would list or delete them
    // too.
    RegistryTree tree;
    for (const char* path : {"Servers\\Child0\\Channels", "Servers\\Child1", "Servers Old\\Child0", "ServersX",
                             "Servers!", "Serv"})
        tree.CreateKey(path);
    // Only direct subkeys are named: Channels lies one level deeper and must not appear.
    EXPECT_EQ(tree.SubkeyNames("servers"), (std::vector<std::string>{"Child0", "Child1"}));
    EXPECT_EQ(tree.SubkeyNames(""), (std::vector<std::string>{"Serv", "Servers", "Servers Old", "Servers!", "ServersX"}));
    EXPECT_TRUE(tree.DeleteTree("SERVERS"));
    EXPECT_FALSE(tree.DeleteTree("Servers"));
    // The root cannot be deleted. The call reports false, and the root key is still there in the
    // check below.
    EXPECT_FALSE(tree.DeleteTree(""));
    for (const char* path : {"Servers", "Servers\\Child0", "Servers\\Child0\\Channels", "Servers\\Child1"})
        EXPECT_FALSE(tree.HasKey(path)) << path;
    for (const char* path : {"", "Servers Old", "Servers Old\\Child0", "ServersX", "Servers!", "Serv"})
        EXPECT_TRUE(tree.HasKey(path)) << path;
}
