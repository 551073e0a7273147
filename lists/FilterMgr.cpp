/*
 * Tests lines of text against message filters, carries out the actions of those that match, and
 * keeps single filters in the registry. Apply walks the list in order and asks each enabled filter
 * whether both its text and its window fit. The text and the event kind are changed in place, so a
 * later filter and the window host work on what earlier filters left. Load and Save handle one
 * record each and use the same value names.
 */
#include "lists/FilterMgr.h"

#include "irc/FormattingCodes.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/sound/SoundPlayer.h"

#include <cstdio>

namespace {

// 0x04 and six lower-case hexadecimal digits, then the text without its
// colour codes.
std::string Recoloured(std::uint32_t colour, std::string_view text)
{
    // One byte for 0x04, six digits and the terminating zero fill the eight bytes exactly. The
    // mask keeps the number to six digits: 0x00FF0000 gives "ff0000".
    char code[8];
    std::snprintf(code, sizeof code, "\x04%06x", static_cast<unsigned>(colour & 0xFFFFFF));
    return code + StripColours(text);
}

}  // namespace

bool TFilter::Matches(std::string_view text, const FilterWindow& window) const
{
    return MatchesFolded(AsciiLower(text), window);
}

bool TFilter::MatchesFolded(std::string_view foldedText, const FilterWindow& window) const
{
    // Only the pattern is folded here, so the caller must pass text that is already in lower case.
    // The test for an empty Filter comes first because find would report an empty pattern at
    // position 0 of any text.
    if (Filter.empty() || foldedText.find(AsciiLower(Filter)) == std::string_view::npos)
        return false;
    return WindowPasses(window);
}

bool TFilter::WindowPasses(const FilterWindow& window) const
{
    switch (ApplyOn) {
    case ApplyOnAllWindows:
        return true;
    case ApplyOnQueryWindows:
        return window.kind == FilterWindowKind::Query;
    case ApplyOnChanWindows:
        return window.kind == FilterWindowKind::Channel;
    case ApplyOnAllMatching:
        return MatchCaption(WinMatching, window.caption);
    case ApplyOnAllExcluding:
        return !MatchCaption(WinExcluding, window.caption);
    default:
        return false;
    }
}

void TFilter::Play() const
{
    if (Actions.IsSet(FilterSoundBeep))
        SoundPlayer().Beep();
    else
        SoundPlayer().Play(Sound);
}

void TFilter::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) {
        Actions.ClearAll();
        if (const auto actions = r.ReadInteger("Actions"))
            Actions.SetValue(*actions);
        ReadIntegerInto(r, "ColorToSet", ColorToSet);
        ReadIntegerInto(r, "ApplyOn", ApplyOn);
        Name = ReadTextValue(r, "Name");
        Filter = ReadTextValue(r, "Filter");
        WinMatching = ReadTextValue(r, "WinMatching");
        WinExcluding = ReadTextValue(r, "WinExcluding");
        Sound = ReadTextValue(r, "Sound");
    });
}

void TFilter::Save(Registry& registry, std::string_view subkey) const
{
    SaveRecordValues(registry, subkey, [this](Registry& r) {
        // The && chain stops at the first write that returns false, so the values after it are not
        // written.
        r.WriteInteger("Actions", Actions.Value()) && r.WriteInteger("ColorToSet", ColorToSet)
            && r.WriteInteger("ApplyOn", ApplyOn) && r.WriteString("Name", Name) && r.WriteString("Filter", Filter)
            && r.WriteString("WinMatching", WinMatching) && r.WriteString("WinExcluding", WinExcluding)
            && r.WriteString("Sound", Sound);
    });
}

bool FilterMgr::Apply(std::optional<std::string_view> nick, std::string& text, TIRCEvent& kind,
                      const FilterWindow& window) const
{
    bool shown = true;
    // Folded once for the whole list rather than once per filter; it has to be made again whenever
    // text changes.
    std::string folded = AsciiLower(text);
    for (std::size_t i = 0; i < Count(); ++i) {
        const TFilter& filter = *Get(i);
        if (!filter.IsEnabled() || !filter.MatchesFolded(folded, window))
            continue;
        const FlagSet& actions = filter.Actions;
        // Kind and colour are settled before the line goes to the active window, so that window
        // gets both changes.
        if (actions.IsSet(FilterHighlight))
            kind = EvHighlight;
        if (actions.IsSet(FilterHide))
            shown = false;
        if (actions.IsSet(FilterChangeColor)) {
            text = Recoloured(filter.ColorToSet, text);
            // Without this, later filters would test the text as it was before the colour code was
            // put in front and the old codes removed.
            folded = AsciiLower(text);
        }
        if (actions.IsSet(FilterPrintActive) && window.host)
            window.host->ShowInActiveWindow(nick, text, kind);
        if (actions.IsSet(FilterPlaySound))
            filter.Play();
        if (actions.IsSet(FilterFlashStatusBar) && window.host)
            window.host->FlashApp();
        // Tested last, so a filter that stops the list still has its own other actions carried
        // out.
        if (actions.IsSet(FilterStop))
            break;
    }
    return shown;
}
