/*
 * Checks that StripFormatting takes all formatting codes out of IRC text, that StripColours takes
 * out only the colour codes, and that SkipColour returns the index just past a code. The table
 * runs each input through both strippers and then strips the colourless result again, which ties
 * the two together. The later tests cover codes cut off by the end of the text and a text of more
 * than 2000 bytes.
 */
#include "irc/FormattingCodes.h"

#include <gtest/gtest.h>

namespace {

// The texts are std::string because one row holds a NUL byte, which a plain C string would end at.
struct StripCase {
    const char* what;
    std::string input;
    std::string formattingStripped;
    std::string coloursStripped;
};

}  // namespace

TEST(FormattingCodes, StripTables)
{
    // Literals are split after an escape because a hex escape takes in every hex digit that
    // follows. A colour number has at most two digits: in "4,789" the foreground is 4, the
    // background 78, and the 9 stays as text.
    const StripCase cases[] = {
        {"foreground and background", "\x03" "12,05x", "x", "x"},
        {"no digit after colour: comma stays", "\x03" ",5x", ",5x", ",5x"},
        {"third digit is text", "\x03" "123", "3", "3"},
        {"comma without digit stays", "\x03" "1,x", ",x", ",x"},
        {"one-digit background", "\x03" "4,7y", "y", "y"},
        {"third background digit is text", "\x03" "4,789", "9", "9"},
        {"colour code at the end", "ab\x03", "ab", "ab"},
        {"comma at the end", "\x03" "1,", ",", ","},
        {"colour numbers above 15 still consumed", "\x03" "99,99z", "z", "z"},
        {"direct colour", "\x04" "ff0000hi", "hi", "hi"},
        {"direct colour skips six bytes, hex or not", "\x04" "zzzzzzok", "ok", "ok"},
        {"direct colour past the end", "\x04" "abc", "", ""},
        {"direct colour at the end", "x\x04", "x", "x"},
        {"direct colour skips codes inside its six", "\x04\x02\x02\x02\x02\x02\x02" "q", "q", "q"},
        {"tab is italic", "a\tb", "ab", "a\tb"},
        {"0x1D is italic as well", "a\x1D" "b\x1D", "ab", "a\x1D" "b\x1D"},
        {"CTCP marker and bell", "\x01" "ACTION\x07\x01", "ACTION", "\x01" "ACTION\x07\x01"},
        {"style codes", "\x02" "b\x0F" "p\x16" "r\x1F" "u\x1B", "bpru", "\x02" "b\x0F" "p\x16" "r\x1F" "u\x1B"},
        {"other control bytes", "a\r\nb\x7F", "ab\x7F", "a\r\nb\x7F"},
        {"high bytes are text", "\x80\xAB\xC3\xA9\xFF", "\x80\xAB\xC3\xA9\xFF", "\x80\xAB\xC3\xA9\xFF"},
        {"NUL byte", std::string("a\0b", 3), "ab", std::string("a\0b", 3)},
        {"colour after style code", "\x02\x03" "4red", "red", "\x02" "red"},
        {"empty", "", "", ""},
    };
    for (const StripCase& c : cases) {
        EXPECT_EQ(StripFormatting(c.input), c.formattingStripped) << c.what;
        EXPECT_EQ(StripColours(c.input), c.coloursStripped) << c.what;
        // What is shown without colours strips to what the whole text does.
        EXPECT_EQ(StripFormatting(c.coloursStripped), c.formattingStripped) << c.what;
    }
}

TEST(FormattingCodes, SkipColourStaysInsideTheText)
{
    // The expected index is counted from the start of the text, not from the code.
    struct Case {
        std::string text;
        std::size_t at;
        std::size_t expected;
    };
    // A direct colour is the code plus six bytes, so at index 1 it ends at 1 + 7 = 8. With only
    // two bytes after the code the answer is the text's size, 3, not 7. A byte that is no colour
    // code is stepped over alone, so a loop using the result moves on.
    const Case cases[] = {
        {"\x04" "12", 0, 3},
        {"x\x04" "123456y", 1, 8},
        {"\x03" "12,34", 0, 6},
        {"\x03", 0, 1},
        {"\x02" "x", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkipColour(c.text, c.at), c.expected) << c.text.size() << " bytes from " << c.at;
}

TEST(FormattingCodes, LongTextIsStrippedWhole)
{
    std::string input;
    std::string plain;
    // Each round adds 21 bytes, 7 of them the word, so the input has 100 * 21 + 3 = 2103 bytes and
    // the plain text 703.
    for (int i = 0; i < 100; ++i) {
        const std::string word = "word" + std::to_string(i % 10) + "..";
        input += "\x03" "4,12" + word + "\x02" "\x04" "00ff00" "\t";
        plain += word;
    }
    // Plain text after the last code shows that the tail is not lost.
    input += "end";
    plain += "end";
    ASSERT_GE(input.size(), 2000u);

    EXPECT_EQ(StripFormatting(input), plain);
    const std::string colourless = StripColours(input);
    EXPECT_EQ(StripFormatting(colourless), plain);
    EXPECT_EQ(colourless.find('\x03'), std::string::npos);
    EXPECT_EQ(colourless.size(), plain.size() + 200);  // one bold and one tab per word
}
