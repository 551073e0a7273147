// One printed line of a message view: decorated nick, timestamp, text with
// its formatting codes, kind, and once laid out its wrapped lines; its links
// are found when first asked for.
#pragma once

#include "irc/IrcEvent.h"
#include "lists/LinkSearch.h"
#include "windows/view/DrawState.h"
#include "windows/view/Hotspot.h"
#include "windows/view/RowWrap.h"
#include "windows/view/TextMeasurer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IRCListRow {
public:
    IRCListRow(std::string nick, std::string timestamp, std::string text, TIRCEvent kind, std::uint64_t serial);

    const std::string& Nick() const { return nick_; }
    const std::string& Timestamp() const { return timestamp_; }
    const std::string& Text() const { return text_; }
    TIRCEvent Kind() const { return kind_; }
    bool IsUtf8() const { return utf8_; }
    // Counts the rows a view was given, so a row's place follows from it.
    std::uint64_t Serial() const { return serial_; }

    // A row with an empty text stays unwrapped: it has no lines.
    bool IsWrapped() const { return !lines_.empty(); }
    std::size_t LineCount() const { return lines_.size(); }
    std::string_view Line(std::size_t k) const { return std::string_view(text_).substr(lines_[k].start, lines_[k].length); }

    // Breaks the text into lines; the links follow the new lines.
    void Wrap(int width, const TextMeasurer& measurer, const DrawBase& base);
    void ClearLines();

    // In creation order, each attached to its lines.
    const std::vector<Hotspot>& Hotspots() const;
    // The first hotspot hit at (line, column), or none.
    const Hotspot* HotspotAt(int line, int column) const;

    // The state line k starts in: every code of the lines before it applied.
    DrawState StateBeforeLine(std::size_t k, const DrawBase& base) const;

    // The nick's width, measured once for each measurer; generation names it.
    int NickWidth(const TextMeasurer& measurer, std::uint32_t generation) const;

private:
    void AttachLinks(const std::vector<LinkSpan>& links, std::string_view stripped) const;

    std::string nick_;
    std::string timestamp_;
    std::string text_;
    TIRCEvent kind_;
    bool utf8_;
    std::uint64_t serial_;
    std::vector<LineSpan> lines_;
    mutable std::vector<Hotspot> hotspots_;
    mutable bool linksAttached_ = false;
    mutable std::uint32_t nickWidthGeneration_ = 0;
    mutable int nickWidth_ = 0;
};
