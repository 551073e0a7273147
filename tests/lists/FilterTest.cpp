/*
 * Runs chat lines through lists of filters and checks what comes out: whether the line is still
 * shown, its rewritten text, its event kind and the calls made on the host and the sound player.
 * Both recorders append strings to one shared vector, so a plain comparison of vectors also checks
 * the order between window calls and sound calls. The remaining tests take the caption pattern and
 * the written description of a filter on their own, without a list.
 */
#include "lists/FilterMgr.h"
#include "platform/sound/SoundPlayer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingHost : public FilterHost {
public:
    void ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind) override
    {
        // A missing nick is written as "-", so it can't be mistaken for an empty one. The kind
        // goes in as its number, which ties the expected strings to the enum values: "show bob
        // hello 1" is EvMessage and "show bob hello 22" is EvHighlight.
        calls.push_back("show " + (nick ? std::string(*nick) : std::string("-")) + " " + std::string(text) + " "
                        + std::to_string(kind));
    }
    void FlashApp() override { calls.push_back("flash"); }

    std::vector<std::string> calls;
};

class RecordingPlayer : public ISoundPlayer {
public:
    // Registers itself as the installed player for as long as it lives; the destructor puts null
    // back. Two of these alive at once would disturb each other, since the first to go also
    // uninstalls the second.
    explicit RecordingPlayer(std::vector<std::string>& calls) : calls_(calls) { InstallSoundPlayer(this); }
    ~RecordingPlayer() override { InstallSoundPlayer(nullptr); }
    void Play(const std::string& path) override { calls_.push_back("play " + path); }
    void Beep() override { calls_.push_back("beep"); }

private:
    // Borrowed from the host, which therefore has to outlive the player.
    std::vector<std::string>& calls_;
};

// One filter in a table row. It stays an aggregate so that a row can stop early: {"hello", kOn |
// FilterHide} leaves the filter on all windows with no pattern and colour 0.
struct FilterSetup {
    const char* look;
    std::uint32_t actions;
    std::uint8_t applyOn = ApplyOnAllWindows;
    const char* pattern = "";
    std::uint32_t colour = 0;
};

std::unique_ptr<TFilter> MakeFilter(const FilterSetup& setup)
{
    auto filter = std::make_unique<TFilter>();
    filter->Filter = setup.look;
    filter->Actions.SetValue(setup.actions);
    filter->ApplyOn = setup.applyOn;
    // The one pattern goes into both fields, and ApplyOn alone decides which of them counts. With
    // "^#help" and the caption "#help", ApplyOnAllMatching would act on the line while
    // ApplyOnAllExcluding leaves it alone.
    filter->WinMatching = setup.pattern;
    filter->WinExcluding = setup.pattern;
    filter->ColorToSet = setup.colour;
    filter->Sound = "/snd/f.wav";
    return filter;
}

// The enabling bit is part of the action bits, so a row without kOn, such as "disabled filter",
// describes a filter that does nothing.
constexpr std::uint32_t kOn = FilterEnabled;

}  // namespace

TEST(FilterApply, ActsOnMatchingLinesInOrder)
{
    // The fields after text are the expected results; shown is the return value of Apply, and an
    // empty calls list means that neither the host nor the player may be touched.
    struct Case {
        const char* name;
        std::vector<FilterSetup> filters;
        FilterWindowKind window;
        const char* caption;
        const char* text;
        bool shown;
        const char* finalText;
        TIRCEvent finalKind;
        std::vector<std::string> calls;
    };
    // A colour change removes the colour codes already in the line and puts \x04 with six
    // lower-case hex digits in front: "a", \x03, "04b" with colour 0x0000FF becomes \x04,
    // "0000ffab". Filters run in list order on the text as it then stands, so after 0x00BEEF has
    // been applied a second filter finds "00beef" in the line. Literals are split after a hex
    // escape because the escape would otherwise swallow following characters that are hex digits.
    const Case cases[] = {
        {"empty look-for text never applies", {{"", kOn | FilterHide}}, FilterWindowKind::Channel, "#c", "hello",
         true, "hello", EvMessage, {}},
        {"mixed case in every window", {{"hello", kOn | FilterHighlight}}, FilterWindowKind::Server, "irc", "say HeLLo",
         true, "say HeLLo", EvHighlight, {}},
        {"disabled filter", {{"hello", FilterHide}}, FilterWindowKind::Channel, "#c", "hello", true, "hello",
         EvMessage, {}},
        {"channel windows only: in a channel", {{"hello", kOn | FilterHide, ApplyOnChanWindows}},
         FilterWindowKind::Channel, "#c", "hello", false, "hello", EvMessage, {}},
        {"channel windows only: in a query", {{"hello", kOn | FilterHide, ApplyOnChanWindows}},
         FilterWindowKind::Query, "bob", "hello", true, "hello", EvMessage, {}},
        {"query windows only", {{"hello", kOn | FilterHide, ApplyOnQueryWindows}}, FilterWindowKind::Query, "bob",
         "hello", false, "hello", EvMessage, {}},
        {"caption pattern is caseless", {{"hello", kOn | FilterHide, ApplyOnAllMatching, "^#help"}},
         FilterWindowKind::Channel, "#Help", "hello", false, "hello", EvMessage, {}},
        {"caption pattern anchored elsewhere", {{"hello", kOn | FilterHide, ApplyOnAllMatching, "^#help"}},
         FilterWindowKind::Channel, "#c-#help", "hello", true, "hello", EvMessage, {}},
        {"excluding pattern", {{"hello", kOn | FilterHide, ApplyOnAllExcluding, "^#help"}},
         FilterWindowKind::Channel, "#help", "hello", true, "hello", EvMessage, {}},
        {"broken pattern: matching applies nowhere", {{"hello", kOn | FilterHide, ApplyOnAllMatching, "(#help"}},
         FilterWindowKind::Channel, "(#help", "hello", true, "hello", EvMessage, {}},
        {"broken pattern: excluding applies everywhere", {{"hello", kOn | FilterHide, ApplyOnAllExcluding, "(#help"}},
         FilterWindowKind::Channel, "(#help", "hello", false, "hello", EvMessage, {}},
        {"ApplyOn beyond 4 applies nowhere", {{"hello", kOn | FilterHide, 5}}, FilterWindowKind::Channel, "#c",
         "hello", true, "hello", EvMessage, {}},
        {"the first filter stops the second", {{"hello", kOn | FilterStop}, {"hello", kOn | FilterHide}},
         FilterWindowKind::Channel, "#c", "hello", true, "hello", EvMessage, {}},
        {"hidden but printed in the active window", {{"hello", kOn | FilterHide | FilterPrintActive}},
         FilterWindowKind::Channel, "#c", "hello", false, "hello", EvMessage, {"show bob hello 1"}},
        {"highlighted copy in the active window", {{"hello", kOn | FilterHighlight | FilterPrintActive}},
         FilterWindowKind::Query, "bob", "hello", true, "hello", EvHighlight, {"show bob hello 22"}},
        {"colour change strips the old colours", {{"a", kOn | FilterChangeColor, 0, "", 0x0000FF}},
         FilterWindowKind::Channel, "#c", "a\x03" "04b", true, "\x04" "0000ffab", EvMessage, {}},
        {"only the low 24 bits of the colour", {{"a", kOn | FilterChangeColor, 0, "", 0xFF123456}},
         FilterWindowKind::Channel, "#c", "a", true, "\x04" "123456a", EvMessage, {}},
        {"second colour comes first, the first is removed",
         {{"a", kOn | FilterChangeColor, 0, "", 0x0000FF}, {"a", kOn | FilterChangeColor, 0, "", 0x00FF00}},
         FilterWindowKind::Channel, "#c", "a", true, "\x04" "00ff00a", EvMessage, {}},
        {"later filters see the changed text",
         {{"a", kOn | FilterChangeColor, 0, "", 0x00BEEF}, {"00beef", kOn | FilterHide}},
         FilterWindowKind::Channel, "#c", "a", false, "\x04" "00beefa", EvMessage, {}},
        {"the line is searched with its codes", {{"\x02" "bold", kOn | FilterHide}}, FilterWindowKind::Channel,
         "#c", "x \x02" "BOLD", false, "x \x02" "BOLD", EvMessage, {}},
        {"codes between the letters keep the word from matching", {{"hello", kOn | FilterHide}}, FilterWindowKind::Channel, "#c",
         "hel\x02" "lo", true, "hel\x02" "lo", EvMessage, {}},
        {"sound, beep and flash, in that order",
         {{"x", kOn | FilterPlaySound | FilterFlashStatusBar}, {"x", kOn | FilterPlaySound | FilterSoundBeep}},
         FilterWindowKind::Server, "irc", "x", true, "x", EvMessage, {"play /snd/f.wav", "flash", "beep"}},
        {"a beep bit alone makes no sound", {{"x", kOn | FilterSoundBeep}}, FilterWindowKind::Server, "irc", "x",
         true, "x", EvMessage, {}},
    };
    for (const Case& c : cases) {
        // A new list, host and player for each row keep filters and recorded calls from leaking
        // into the next one.
        FilterMgr filters;
        for (const FilterSetup& setup : c.filters)
            filters.Add(MakeFilter(setup));
        RecordingHost host;
        // Declared after host on purpose of lifetime: locals are destroyed in reverse order, so
        // the player lets go of host.calls before the vector is gone.
        RecordingPlayer player(host.calls);
        const FilterWindow window{c.window, c.caption, &host};
        // Apply changes text and kind in place, so both start as fresh copies for every row.
        std::string text = c.text;
        TIRCEvent kind = EvMessage;
        // The return value and the rewriting are independent: a hidden line can still have new
        // text, as in the row where the second filter hides the recoloured line.
        EXPECT_EQ(filters.Apply("bob", text, kind, window), c.shown) << c.name;
        EXPECT_EQ(text, c.finalText) << c.name;
        EXPECT_EQ(kind, c.finalKind) << c.name;
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
}

TEST(FilterApply, WithoutAHostTheWindowActionsAreSkipped)
{
    FilterMgr filters;
    // Combines two actions that need a host with one that doesn't. A default FilterWindow carries
    // no host, so printing and flashing must be passed over without a call through a null pointer,
    // while hiding still makes Apply return false.
    filters.Add(MakeFilter({"x", kOn | FilterPrintActive | FilterFlashStatusBar | FilterHide}));
    std::string text = "x";
    TIRCEvent kind = EvNormal;
    EXPECT_FALSE(filters.Apply(std::nullopt, text, kind, FilterWindow{}));
}

TEST(FilterCaption, PatternTests)
{
    struct Case {
        const char* pattern;
        const char* caption;
        bool matches;
    };
    // Forty letters "a" and a final "b" can't match "^(a+)+$", but a backtracking search may try
    // an exponential number of ways to split the run before it gives up. The row therefore also
    // checks that the answer comes back in usable time. The string must stay alive as long as the
    // table, which keeps only its c_str().
    const std::string manyA = std::string(40, 'a') + "b";
    // An empty pattern matches any caption, and one that doesn't compile, such as "[", matches
    // nothing, not even the same text. The lone byte \xE9 is not valid UTF-8, yet it has to be
    // found in a caption holding that byte.
    const Case cases[] = {
        {"^#help", "#HELP me", true},   {"^#help", "x#help", false}, {"", "anything", true},
        {"[", "[", false},              {"caf\xC3\xA9", "CAF\xC3\xA9", true},
        {"\xE9", "caf\xE9", true},      {"^(a+)+$", manyA.c_str(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFilter::MatchCaption(c.pattern, c.caption), c.matches) << c.pattern;
}

TEST(FilterDescribe, WritesTheFilterAsText)
{
    // Turns the calls of Describe into one string: blue runs stand in braces, and the bulleted
    // part stands between "[*" and "*]".
    class TextSink : public FilterDescriptionSink {
    public:
        // Leaves a mark instead of an empty string, so the expected text shows that Clear was
        // called before anything was written. Without the call the result would begin with
        // "stale".
        void Clear() override { text = "(cleared)"; }
        void Write(std::uint32_t colour, std::string_view run) override
        {
            text += colour == kDescribeBlue ? "{" + std::string(run) + "}" : std::string(run);
        }
        void LineBreak() override { text += "\n"; }
        void Bullets(bool on) override { text += on ? "[*" : "*]"; }
        std::string text = "stale";
    };

    struct Case {
        std::uint8_t applyOn;
        std::uint32_t actions;
        const char* expected;
    };
    // Actions come out in a fixed order, not in bit order of the row: Stop, Hide and PlaySound are
    // listed as hide, play, stop. With the beep bit set, the beep line replaces the one with the
    // sound file. The enabled bit gets no line, and an ApplyOn of 9 gives an empty window
    // description.
    const Case cases[] = {
        {ApplyOnAllWindows, kOn,
         "(cleared)When incoming text contains: {hi}\nin: {All windows}\n\nExecute these actions:\n[**]"},
        {ApplyOnAllMatching, kOn | FilterStop | FilterHide | FilterPlaySound,
         "(cleared)When incoming text contains: {hi}\nin: {All windows matching ^#m}\n\nExecute these actions:\n"
         "[*{Hide the line}\n{Play /snd/f.wav}\n{Stop processing filters}\n*]"},
        {ApplyOnAllExcluding, FilterHighlight | FilterChangeColor | FilterPrintActive | FilterPlaySound
                                  | FilterSoundBeep | FilterFlashStatusBar,
         "(cleared)When incoming text contains: {hi}\nin: {All windows excluding ^#x}\n\nExecute these actions:\n"
         "[*{Highlight the line}\n{Change the line colour}\n{Print the line on the active window}\n{Emit a beep}\n"
         "{Flash the status bar button}\n*]"},
        {9, kOn, "(cleared)When incoming text contains: {hi}\nin: {}\n\nExecute these actions:\n[**]"},
    };
    for (const Case& c : cases) {
        TFilter filter;
        filter.Filter = "hi";
        filter.ApplyOn = c.applyOn;
        // The two patterns differ here, so a description that took the wrong one would show.
        filter.WinMatching = "^#m";
        filter.WinExcluding = "^#x";
        filter.Sound = "/snd/f.wav";
        filter.Actions.SetValue(c.actions);
        TextSink sink;
        filter.Describe(sink);
        EXPECT_EQ(sink.text, c.expected);
    }
}
