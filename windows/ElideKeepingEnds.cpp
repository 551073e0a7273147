#include "windows/ElideKeepingEnds.h"

#include <vector>

namespace {

// The end always gets these before the start gets any.
constexpr int kEndFirst = 3;

}  // namespace

QString ElideKeepingEnds(const QString& text, int width, const TextWidthFunction& measure)
{
    if (measure(text) <= width)
        return text;
    // Where each character starts, and the end of the text.
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            starts.push_back(i);
    const int count = static_cast<int>(starts.size());
    starts.push_back(text.size());

    const QString ellipsis(QChar(0x2026));
    const auto joined = [&](int head, int tail) {
        return text.left(starts[static_cast<std::size_t>(head)]) + ellipsis +
               text.mid(starts[static_cast<std::size_t>(count - tail)]);
    };
    int head = 0;
    int tail = 0;
    bool headFull = false;
    bool tailFull = false;
    // At least one character gives way to the ellipsis.
    while (head + tail < count - 1 && !(headFull && tailFull)) {
        const bool tailTurn = tail < kEndFirst || tail - kEndFirst < head;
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
