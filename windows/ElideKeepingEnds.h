// Shortening a caption to a width while keeping both of its ends, so that
// names that differ only at the end (#ch100, #ch101) stay apart.
#pragma once

#include <QString>

#include <functional>

// The width a text takes as it is drawn.
using TextWidthFunction = std::function<int(const QString&)>;

// Characters an end keeps before the two ends take turns: the end's first,
// then the start's.
struct KeptEnds {
    int head = 0;
    int tail = 3;

    bool operator==(const KeptEnds&) const = default;
};

// The text when it fits in width; else its start and its end with an
// ellipsis between them: the ends kept first, then the two ends in turn, as
// long as they fit. Never cut inside a character; just the ellipsis when
// nothing else fits.
QString ElideKeepingEnds(const QString& text, int width, const TextWidthFunction& measure, KeptEnds first = {});

// The text's start and end around an ellipsis, as ElideKeepingEnds joins
// them; the whole text when they would meet.
QString JoinEnds(const QString& text, KeptEnds ends);
