// The scripting console among the frame's tool windows, and the calls with
// which the frame creates, feeds, reloads and destroys the script bridge.
#pragma once

// Before the frame is made.
void RegisterScriptingWindows();
void InstallScriptBridge();
