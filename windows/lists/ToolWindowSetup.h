// Puts the options dialog, the ignore, notify, URL-catcher and favourites
// windows and the favourite editor of the channel windows into the frame's
// registries. Called once at start-up, before the frame is made.
#pragma once

void RegisterToolWindows();
