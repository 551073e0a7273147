// The DCC transfers window and the offer dialogs among the frame's later
// windows: registered before the frame is made.
#pragma once

void RegisterDccWindows();
