// When the connection to the display breaks, Qt's platform plugin warns
// ("The X11 connection broke ...") and ends the process with exit(1) right
// after. The warning is the last moment the program still runs: the handler
// given here is called then, once, on the user-interface thread, and what
// it does happens before Qt ends the process.
#pragma once

#include <functional>

// Replaces any handler set before. Null stops watching.
void OnDisplayLost(std::function<void()> handler);
