// What screen readers see of a ModeStrip: a tool bar whose children are
// its shown letters, each a checkable button that a toggle action clicks.
#pragma once

class ModeStrip;

// Once per program; ModeStrip does it as the first one is made.
void InstallModeStripAccessible();
// A letter's state changed: told to screen readers that have seen it.
void TellModeStripLetterChanged(ModeStrip& strip, char letter);
