/*
 * Polls the raw client with short blocking reads from inside WaitUntil, so that the code under
 * test gets its turn between them.
 */
#include "tests/support/RawIrcWatch.h"

#include "tests/support/BoundedWait.h"

#include <algorithm>
#include <optional>

bool SeesWhileLooping(RawIrcClient& client, std::string_view needle, std::vector<std::string>& seen, int timeoutMs)
{
    return WaitUntil(
        [&] {
            while (std::optional<std::string> line = client.ReadLine(5)) {
                if (line->rfind("PING ", 0) == 0)
                    client.Send("PONG " + line->substr(5));
                seen.push_back(*line);
            }
            // Searches all of `seen`, so a line left there by an earlier call counts too.
            return std::any_of(seen.begin(), seen.end(),
                               [&](const std::string& line) { return line.find(needle) != std::string::npos; });
        },
        timeoutMs);
}
