// The orders of the window bar and the width of its buttons.
#pragma once

#include "windows/FrameChild.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the bar sorts a button by.
struct WindowBarKey {
    std::string caption;
    WindowBarKind kind = WindowBarKind::Server;
    std::optional<std::string> host;  // the connection's server host; none without a connection
};

// Server 0, channel 1, query 2, any other window 1000.
int WindowKindOrder(WindowBarKind kind);

// <0, 0 or >0: kind order, then captions without regard to case.
int CompareButtonsByKind(const WindowBarKey& a, const WindowBarKey& b);
// Host names without regard to case when both have a connection; equal
// hosts, or a window without a connection, compare by kind.
int CompareButtonsByServer(const WindowBarKey& a, const WindowBarKey& b);

using WindowBarCompare = int (*)(const WindowBarKey&, const WindowBarKey&);
// TabBarSort 1 by server, 2 by kind; anything else null, the order given.
WindowBarCompare WindowBarCompareFor(int tabBarSort);

// The positions of keys in bar order: TabBarSort 1 by server, 2 by kind,
// anything else in the order given.
std::vector<std::size_t> WindowBarOrder(const std::vector<WindowBarKey>& keys, int tabBarSort);

// 100 when every button fits in one row at 100. Else the bar width shared
// out among the buttons of a row, in as few rows (up to maxRows) as keep
// them readableWidth wide; with every row in use, narrower, down to 16.
int WindowButtonWidth(int barWidth, int buttonCount, int readableWidth, int maxRows);

struct WindowBarGrid {
    int buttonWidth;
    int maxRows;  // the rows the bar may show
};

// WindowButtonWidth, with buttons at least apartWidth wide where that takes
// no more than maxRows, or else no more than maxRowsApart; when even those
// rows leave them narrower, what WindowButtonWidth gives for maxRows.
WindowBarGrid WindowBarGridFor(int barWidth, int buttonCount, int readableWidth, int apartWidth, int maxRows,
                               int maxRowsApart);
