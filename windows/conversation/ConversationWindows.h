// Puts the channel and query windows into the frame's registry, so that
// server windows make them for their connections. Called once at start-up,
// before the frame is made.
#pragma once

void RegisterConversationWindows();
