/*
 * Holds a row's text together with what is derived from it: its wrapped lines, its links and the
 * width of its nick. Wrapping discards the links, since their positions are relative to the lines,
 * and the next request for them searches the text again. Links and nick width are worked out on
 * demand inside const methods, so even reading a row can change it.
 */
#include "windows/view/IRCListRow.h"

#include "irc/FormattingCodes.h"
#include "platform/DisplayText.h"
#include "windows/view/RowBytes.h"

// The encoding is judged once on the whole text, so each wrapped line is decoded alike. It reads
// the member text_, which must stay declared before utf8_, because the parameter has already been
// moved from.
IRCListRow::IRCListRow(std::string nick, std::string timestamp, std::string text, TIRCEvent kind, std::uint64_t serial)
    : nick_(std::move(nick)),
      timestamp_(std::move(timestamp)),
      text_(std::move(text)),
      kind_(kind),
      utf8_(RowIsUtf8(text_)),
      serial_(serial)
{
}

void IRCListRow::Wrap(int width, const TextMeasurer& measurer, const DrawBase& base)
{
    ClearLines();
    lines_ = WrapRowText(text_, utf8_, width, measurer, base);
}

void IRCListRow::ClearLines()
{
    lines_.clear();
    hotspots_.clear();
    linksAttached_ = false;
}

const std::vector<Hotspot>& IRCListRow::Hotspots() const
{
    // Without lines the search is not marked as done, so links are still found once the row is
    // wrapped.
    if (!linksAttached_ && !lines_.empty()) {
        const std::string stripped = StripFormatting(text_);
        AttachLinks(FindLinks(stripped).links, stripped);
        linksAttached_ = true;
    }
    return hotspots_;
}

// A link is attached to the line it starts in, and again to each next line
// it runs on into, there with a column of 0 or less.
void IRCListRow::AttachLinks(const std::vector<LinkSpan>& links, std::string_view stripped) const
{
    if (links.empty())
        return;
    std::size_t cursor = 0;
    long lineStart = 0;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        const long length = static_cast<long>(StripFormatting(Line(k)).size());
        while (cursor < links.size() && static_cast<long>(links[cursor].end) < lineStart)
            ++cursor;
        // With a first line of 20 bytes, a link over bytes 15 to 24 gets column 16 there and 15 -
        // 20 + 1 = -4 on the next line. The cursor stays on the last link attached, as it may run
        // on.
        for (std::size_t j = cursor; j < links.size() && static_cast<long>(links[j].start) - lineStart < length; ++j) {
            const LinkSpan& link = links[j];
            hotspots_.emplace_back(static_cast<int>(k), static_cast<int>(static_cast<long>(link.start) - lineStart + 1),
                                   stripped.substr(link.start, link.end - link.start));
            cursor = j;
        }
        lineStart += length;
    }
}

const Hotspot* IRCListRow::HotspotAt(int line, int column) const
{
    for (const Hotspot& hotspot : Hotspots()) {
        if (hotspot.IsHit(line, column))
            return &hotspot;
    }
    return nullptr;
}

DrawState IRCListRow::StateBeforeLine(std::size_t k, const DrawBase& base) const
{
    DrawState state = ResetState(base);
    for (std::size_t i = 0; i < k && i < lines_.size(); ++i)
        ApplyLineCodes(state, base, Line(i));
    return state;
}

int IRCListRow::NickWidth(const TextMeasurer& measurer, std::uint32_t generation) const
{
    // Generation 0 equals the initial value and would return the unmeasured width 0, so a
    // measurer's generation must not be 0.
    if (nickWidthGeneration_ != generation) {
        nickWidth_ = measurer.Width(DecodeForDisplay(nick_), {});
        nickWidthGeneration_ = generation;
    }
    return nickWidth_;
}
