// Drawing one line of formatted IRC text through a run sink.
#pragma once

#include "windows/view/DrawState.h"
#include "windows/view/RunSink.h"
#include "windows/view/TextMeasurer.h"

#include <QColor>
#include <QRect>

#include <string_view>

// The highlighted columns of a line: start to end - 1, 1-based byte
// positions in its stripped text; start 0 also means from the first.
struct LineSelection {
    bool on = false;
    int start = 0;
    int end = 0;
};

struct LineCanvas {
    RunSink& sink;
    const TextMeasurer& measurer;
    QRect clip;
    int lineHeight = 0;  // the height of a highlight block
    QColor highlight;
    QColor highlightText;
};

// Draws the line's runs from x, the text cells' top at top; state comes in
// as the line starts and leaves as its codes leave it.
void DrawLine(const LineCanvas& canvas, std::string_view line, bool utf8, DrawState& state, const DrawBase& base, int x,
              int top, const LineSelection& selection);
