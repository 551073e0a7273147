/*
 * Checks how the control codes in a line change the state that text is drawn with. A state starts
 * from the base of the row's kind, ApplyCode handles one code together with its parameters, and
 * ApplyLineCodes runs through a whole line. The helpers build an expected state and compare it
 * with the state after a line, leaving aside a background that is not shown.
 */
#include "settings/ColorSet.h"
#include "windows/view/DrawState.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kKindColour = Rgb(1, 2, 3);
constexpr std::uint32_t kTextBackground = Rgb(250, 250, 250);
// Not bold but italic, so that a test can tell the kind's own style from a plain reset to no
// style.
const DrawBase kBase{kKindColour, false, true, kTextBackground};

// A background colour that is not shown does not count.
DrawState Seen(DrawState state)
{
    if (!state.hasBackground)
        state.background = 0;
    return state;
}

// Starts from the reset state unless a state is given; passing in an earlier result carries it on
// to the next line.
DrawState After(std::string_view line, DrawState state = ResetState(kBase))
{
    ApplyLineCodes(state, kBase, line);
    return Seen(state);
}

DrawState Colours(std::uint32_t foreground, std::optional<std::uint32_t> background = std::nullopt)
{
    DrawState state = ResetState(kBase);
    state.foreground = foreground;
    if (background) {
        state.background = *background;
        state.hasBackground = true;
    }
    return state;
}

}  // namespace

TEST(DrawState, ResetTakesTheKindsColourAndStyle)
{
    const DrawState state = ResetState(kBase);
    EXPECT_EQ(state.foreground, kKindColour);
    EXPECT_FALSE(state.bold);
    EXPECT_TRUE(state.italic);
    EXPECT_FALSE(state.hasBackground);
}

TEST(DrawState, ColourCodes)
{
    struct Case {
        const char* line;
        DrawState expected;
    };
    // The literals are split because a hex escape in C++ takes every hex digit that follows it.
    // Colour 99 and numbers past the palette such as 16 fall back to the default, and a bare code
    // drops both colours. After \x04 the value ends at the first character that is no hex digit or
    // after six digits: "12zz34" gives 0x12 and "1234567" gives 0x123456.
    const Case cases[] = {
        {"\x03" "4x", Colours(kIrcPalette[4])},
        {"\x03" "04x", Colours(kIrcPalette[4])},
        {"\x03" "5,2x", Colours(kIrcPalette[5], kIrcPalette[2])},
        {"\x03" "5,99x", Colours(kIrcPalette[5])},
        {"\x03" "99,3x", Colours(kKindColour, kIrcPalette[3])},
        {"\x03" "16x", Colours(kKindColour)},
        {"\x03" "5,x", Colours(kIrcPalette[5])},
        {"\x03" "5,3\x03x", Colours(kKindColour)},
        {"\x03" "5,3\x03", Colours(kKindColour)},
        {"\x04" "FF0000x", Colours(0xFF0000)},
        {"\x04" "00ff00", Colours(0x00FF00)},
        {"\x04" "12zz34", Colours(0x12)},
        {"\x04" "zz", Colours(kKindColour)},
        {"\x03" "5,3\x04", Colours(kKindColour)},
        {"\x04" "1234567", Colours(0x123456)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(After(c.line), c.expected) << testing::PrintToString(std::string(c.line));
}

TEST(DrawState, WalkSkipsParameters)
{
    // Each run the walk meets is text: parameters never are.
    struct Case {
        const char* line;
        const char* text;
    };
    // A colour number has at most two digits, so "123" leaves "3" as text. A hex colour takes up
    // to six characters even if some are no digits, so "12zz34" vanishes whole. A comma without a
    // number before it is text.
    const Case cases[] = {
        {"\x03" "5,99abc", "abc"},
        {"\x03" "123", "3"},
        {"\x04" "FF0000abc", "abc"},
        {"\x04" "12zz34abc", "abc"},
        {"\x04" "ab", ""},
        {"\x03" ",5x", ",5x"},
    };
    for (const Case& c : cases) {
        std::string text;
        const std::string_view line(c.line);
        DrawState state = ResetState(kBase);
        for (std::size_t i = 0; i < line.size();) {
            // ApplyCode returns the index after the code and its parameters, and the loop relies
            // on that to move on. Without the cast, bytes from 0x80 up could be negative and pass
            // for control codes.
            if (static_cast<unsigned char>(line[i]) < 0x20)
                i = ApplyCode(state, kBase, line, i);
            else
                text += line[i++];
        }
        EXPECT_EQ(text, c.text) << testing::PrintToString(std::string(c.line));
    }
}

TEST(DrawState, ReverseAndPlain)
{
    DrawState reversed = Colours(kTextBackground, kKindColour);
    reversed.reverse = true;
    EXPECT_EQ(After("\x16"), reversed) << "no background: text in the text-background colour on the former text colour";

    DrawState onBlue = Colours(kIrcPalette[2], kIrcPalette[4]);
    onBlue.reverse = true;
    EXPECT_EQ(After("\x03" "4,2\x16"), onBlue) << "swaps foreground and background";

    EXPECT_EQ(After("\x03" "4,2\x16\x16"), Colours(kIrcPalette[4], kIrcPalette[2])) << "back again";
    // \x0f undoes bold, underline, the italic toggle, the colours and reverse together, back to
    // the kind's own style.
    EXPECT_EQ(After("\x02\x1f\x09\x03" "4,2\x16\x0f"), ResetState(kBase));
}

TEST(DrawState, TogglesAndCarryOverFromLineToLine)
{
    DrawState state = After("\x02" "bold line one \x1f");
    EXPECT_TRUE(state.bold);
    EXPECT_TRUE(state.underline);
    // The second line starts from the state of the first: its \x02 turns bold off again, while
    // underline stays on because nothing toggled it.
    state = After("line two \x02", state);
    EXPECT_FALSE(state.bold);
    EXPECT_TRUE(state.underline);
    for (const char* italic : {"\x09", "\x1D"}) {
        EXPECT_FALSE(After(italic).italic) << "italic from the kind's style is toggled off";
        EXPECT_TRUE(After(std::string(italic) + "x" + italic).italic) << "and on again";
    }
    EXPECT_TRUE(After("\x09 mixed \x1D").italic) << "the two codes toggle one state";
    EXPECT_EQ(After("\x07\x1b\x01"), ResetState(kBase)) << "other control bytes change nothing";
}
