// The DCC transfers window and the offer dialogs in the frame's window
// registry: registered before the frame is made.
#pragma once

void RegisterDccWindows();
