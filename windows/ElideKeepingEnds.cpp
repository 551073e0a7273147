/*
 * Cuts the middle out of a text by whole characters. Both public functions first list where the
 * characters start, count head and tail in characters, and leave it to Joined to turn the counts
 * into offsets. ElideKeepingEnds grows one end at a time and measures each candidate.
 */
#include "windows/ElideKeepingEnds.h"

#include <algorithm>
#include <vector>

namespace {

// Where each character starts, and the end of the text.
std::vector<qsizetype> CharacterStarts(const QString& text)
{
    // A surrogate pair counts as one character: a pair followed by one letter gives 0, 2, 3. A
    // lone surrogate counts by itself.
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// Needs head and tail of at least 0 and together at most the count. A tail of 0 picks the end
// offset and so adds nothing.
QString Joined(const QString& text, const std::vector<qsizetype>& starts, int head, int tail)
{
    const int count = static_cast<int>(starts.size()) - 1;
    return text.left(starts[static_cast<std::size_t>(head)]) + QChar(0x2026) +
           text.mid(starts[static_cast<std::size_t>(count - tail)]);
}

}  // namespace

QString JoinEnds(const QString& text, KeptEnds ends)
{
    const std::vector<qsizetype> starts = CharacterStarts(text);
    const int count = static_cast<int>(starts.size()) - 1;
    const int head = std::max(ends.head, 0);
    const int tail = std::max(ends.tail, 0);
    if (head + tail >= count)
        return text;
    return Joined(text, starts, head, tail);
}

QString ElideKeepingEnds(const QString& text, int width, const TextWidthFunction& measure, KeptEnds first)
{
    if (measure(text) <= width)
        return text;
    const std::vector<qsizetype> starts = CharacterStarts(text);
    const int count = static_cast<int>(starts.size()) - 1;
    const auto joined = [&](int head, int tail) { return Joined(text, starts, head, tail); };
    int head = 0;
    int tail = 0;
    bool headFull = false;
    bool tailFull = false;
    // At least one character gives way to the ellipsis.
    while (head + tail < count - 1 && !(headFull && tailFull)) {
        // Past the ends kept first, the other end takes the next turn.
        const int extraTail = tail - first.tail;
        const int extraHead = head - first.head;
        // On a tie the start goes next if first.head is 0, else the end. With the default of 0 and
        // 3 the tail grows to 3, then head 1, tail 4, head 2.
        const bool tailTurn = tail < first.tail
            || (head >= first.head && (first.head > 0 ? extraTail <= extraHead : extraTail < extraHead));
        const bool growTail = headFull || (!tailFull && tailTurn);
        const int nextHead = growTail ? head : head + 1;
        const int nextTail = growTail ? tail + 1 : tail;
        if (measure(joined(nextHead, nextTail)) <= width) {
            head = nextHead;
            tail = nextTail;
        } else if (growTail) {
            tailFull = true;
        } else {
            headFull = true;
        }
    }
    return joined(head, tail);
}
