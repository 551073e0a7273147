// Shortening a caption to a width while keeping both of its ends, so that
// names that differ only at the end (#ch100, #ch101) stay apart.
#pragma once

#include <QString>

#include <functional>

// The width a text takes as it is drawn.
using TextWidthFunction = std::function<int(const QString&)>;

// The text when it fits in width; else its start and its end with an
// ellipsis between them: the last three characters first, then the two ends
// in turn, as long as they fit. Never cut inside a character; just the
// ellipsis when nothing else fits.
QString ElideKeepingEnds(const QString& text, int width, const TextWidthFunction& measure);
