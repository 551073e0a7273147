// The hand-over to the crash catcher at start-up: when no debugger traces
// the process, "catcher" beside the executable replaces it, by absolute
// path, with a fixed argument list. When that fails start-up goes on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VersionInfo;

enum class DebuggerCheck { NoFunction, NoDebugger, Debugger };

// The TracerPid line of a /proc/<pid>/status text; none when it is missing
// or not a number.
std::optional<long> ParseTracerPid(std::string_view statusText);

// The text of /proc/self/status, or none when it cannot be read.
using ProcessStatusReader = std::function<std::optional<std::string>()>;
std::optional<std::string> ReadProcessStatus();

DebuggerCheck CheckForDebugger(const ProcessStatusReader& reader = ReadProcessStatus);

// The catcher's argument list: its own path, "<product> <a.b.c.d>", the
// executable's path, and argv[1] when argc is at least 2 (the program name
// counted). No quotes: each is one element.
std::vector<std::string> BuildCatcherArgv(const std::string& catcherPath, const VersionInfo& version,
                                          const std::string& executablePath, int argc, const char* const* argv);

// Runs the catcher in place of this process when it may; returns when it
// may not or the exec fails.
void HandOverToCatcher(int argc, const char* const* argv, const ProcessStatusReader& reader = ReadProcessStatus);
