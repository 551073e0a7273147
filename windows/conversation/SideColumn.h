// A splitter whose main column has priority: the side column keeps its
// wanted width while the main column has room, and gives way first.
#pragma once

class QSplitter;

// The narrowest the main column gets before the side column is below its wanted width.
inline constexpr int kMainColumnRoom = 200;

// The side column's width out of total: wanted while the main column keeps
// mainRoom, then narrower down to sideMinimum.
int SideColumnWidth(int total, int wanted, int sideMinimum, int mainRoom = kMainColumnRoom);

// Sizes a two-column splitter (main first, side second) for the side column's wanted width.
void FitSideColumn(QSplitter& splitter, int wanted);
