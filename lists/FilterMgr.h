// Message filters, in the order they are tried on every line added to a
// server, channel or query window.
#pragma once

#include "irc/IrcEvent.h"
#include "lists/FilterWindow.h"
#include "lists/RecordList.h"
#include "platform/FlagSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum FilterAction : std::uint32_t {
    FilterEnabled = 0x01,
    FilterHighlight = 0x02,
    FilterHide = 0x04,
    FilterStop = 0x08,
    FilterChangeColor = 0x10,
    FilterPrintActive = 0x20,
    FilterPlaySound = 0x40,
    FilterSoundBeep = 0x80,  // with FilterPlaySound: the beep, not the file
    FilterFlashStatusBar = 0x100,
};

// None of these set is "do nothing".
inline constexpr std::uint32_t kFilterActionBits = 0x17E;

enum FilterApplyOn : std::uint8_t {
    ApplyOnAllWindows = 0,
    ApplyOnQueryWindows = 1,
    ApplyOnChanWindows = 2,
    ApplyOnAllMatching = 3,   // captions matching WinMatching
    ApplyOnAllExcluding = 4,  // captions not matching WinExcluding
};

// Colours as 0x00BBGGRR.
inline constexpr std::uint32_t kDescribeBlack = 0x000000;
inline constexpr std::uint32_t kDescribeBlue = 0xFF0000;

// Where TFilter::Describe writes: coloured runs, line breaks, bullets.
class FilterDescriptionSink {
public:
    virtual ~FilterDescriptionSink() = default;
    virtual void Clear() = 0;
    virtual void Write(std::uint32_t colour, std::string_view text) = 0;
    virtual void LineBreak() = 0;
    virtual void Bullets(bool on) = 0;

protected:
    FilterDescriptionSink() = default;
    FilterDescriptionSink(const FilterDescriptionSink&) = default;
    FilterDescriptionSink& operator=(const FilterDescriptionSink&) = default;
};

class TFilter {
public:
    static constexpr std::string_view kRecordWord = "Filter";

    // Filter occurs (case ignored, ASCII) in the text as it is, codes
    // included, and the window passes ApplyOn. An empty Filter never
    // matches; an ApplyOn above 4 passes no window.
    bool Matches(std::string_view text, const FilterWindow& window) const;
    // Whether the pattern (caseless, ungreedy, bytes) matches somewhere in
    // the caption; a pattern that does not compile gives false.
    static bool MatchCaption(std::string_view pattern, std::string_view caption);
    // The beep, or the Sound file, through SoundPlayer().
    void Play() const;
    void Describe(FilterDescriptionSink& sink) const;

    // A missing "Actions" leaves no bits at all.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;

    bool IsEnabled() const { return Actions.IsSet(FilterEnabled); }

    FlagSet Actions{FilterEnabled};
    std::uint32_t ColorToSet = 0;  // 0x00BBGGRR
    std::string Name;
    std::string Filter;
    std::uint8_t ApplyOn = ApplyOnAllWindows;
    std::string WinMatching;
    std::string WinExcluding;
    std::string Sound;

private:
    friend class FilterMgr;
    bool MatchesFolded(std::string_view foldedText, const FilterWindow& window) const;
    bool WindowPasses(const FilterWindow& window) const;
};

class FilterMgr : public RecordList<TFilter> {
public:
    // Runs the enabled filters that match, in order, each seeing the text as
    // the ones before left it, until one with FilterStop. May change text
    // and kind; false when the line is to be hidden. Actions of a hidden
    // line still run.
    bool Apply(std::optional<std::string_view> nick, std::string& text, TIRCEvent& kind,
               const FilterWindow& window) const;
};
