// What of each window-bar caption must stay in view for no two captions to
// read alike where the names differ.
#pragma once

#include "windows/ElideKeepingEnds.h"

#include <QString>

#include <vector>

// For each caption, the fewest characters of one end that no other caption
// shares: its end (#ch014 beside #ch114 keeps 014), or its start where the
// end does not tell it apart (##linux beside #linux keeps ##). {0, 0} for a
// caption that no other differs from; one end whole when neither tells it
// apart.
std::vector<KeptEnds> EndsThatTellApart(const std::vector<QString>& captions);
