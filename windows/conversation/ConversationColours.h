// A channel window's topic bar and nick list in the user's colour set: the
// topic in the Normal colour on the text background, the nicks in the Nick
// colour on the text background. While the set keeps the default text
// background and Nick colour, the nick list keeps the desktop's colours.
#pragma once

class ColorSet;
class QAbstractItemView;
class TIRCTopic;

void ApplyConversationColours(const ColorSet& colours, TIRCTopic& topic, QAbstractItemView& nickList);
