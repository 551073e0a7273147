// Watching a raw IRC client while the event loop runs the code under test.
#pragma once

#include "tests/support/Ngircd.h"

#include <string>
#include <string_view>
#include <vector>

// Collects what the client receives into `seen`, answering PINGs, until a
// line of `seen` holds the needle; false on time-out.
bool SeesWhileLooping(RawIrcClient& client, std::string_view needle, std::vector<std::string>& seen,
                      int timeoutMs = 10000);
