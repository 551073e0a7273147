/*
 * Finds how much of each caption's start or end sets it apart from the rest. Captions are reduced
 * to distinct texts, and the longest shared start is found for each text and for its reversal,
 * which turns shared ends into shared starts. One character more than the shared part is enough to
 * differ. Sorting means comparing neighbours rather than all pairs.
 */
#include "windows/frame/WindowBarCaptions.h"

#include <QList>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

namespace {

// For each text, the longest start it shares with another, different text.
// Sorted, the longest is shared with a neighbour.
std::vector<std::size_t> LongestSharedStarts(const std::vector<std::u32string>& texts)
{
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
    const auto shared = [&](std::size_t a, std::size_t b) {
        // Stops at the end of the shorter text, so a text that begins another shares its whole
        // length.
        const auto [end, unused] = std::mismatch(texts[a].begin(), texts[a].end(), texts[b].begin(), texts[b].end());
        return static_cast<std::size_t>(end - texts[a].begin());
    };
    std::vector<std::size_t> longest(texts.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::size_t length = shared(order[i - 1], order[i]);
        longest[order[i - 1]] = std::max(longest[order[i - 1]], length);
        longest[order[i]] = std::max(longest[order[i]], length);
    }
    return longest;
}

}  // namespace

std::vector<KeptEnds> EndsThatTellApart(const std::vector<QString>& captions)
{
    // Equal captions count once: nothing tells them apart.
    std::map<std::u32string, std::size_t> distinct;
    std::vector<std::size_t> of;
    of.reserve(captions.size());
    for (const QString& caption : captions) {
        // Whole code points are counted, so a character outside the basic plane is one unit and
        // isn't split.
        const QList<uint> units = caption.toUcs4();
        std::u32string text(units.begin(), units.end());
        // A new text gets the next free index; for a repeat emplace inserts nothing and returns
        // the first one's index.
        of.push_back(distinct.emplace(std::move(text), distinct.size()).first->second);
    }
    std::vector<std::u32string> forwards(distinct.size());
    std::vector<std::u32string> backwards(distinct.size());
    for (const auto& [text, index] : distinct) {
        forwards[index] = text;
        backwards[index] = std::u32string(text.rbegin(), text.rend());
    }
    const std::vector<std::size_t> starts = LongestSharedStarts(forwards);
    const std::vector<std::size_t> ends = LongestSharedStarts(backwards);

    std::vector<KeptEnds> kept;
    kept.reserve(captions.size());
    for (const std::size_t index : of) {
        const int length = static_cast<int>(forwards[index].size());
        const int tail = static_cast<int>(ends[index]) + 1;
        const int head = static_cast<int>(starts[index]) + 1;
        if (distinct.size() < 2)
            kept.push_back({0, 0});
        else if (tail < length || head >= length)
            kept.push_back({0, std::min(tail, length)});
        else
            kept.push_back({head, 0});
    }
    return kept;
}
