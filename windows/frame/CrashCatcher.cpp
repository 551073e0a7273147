/*
 * Decides at start-up whether the catcher program takes over this process, and does so with execv.
 * The status text goes through the TracerPid parser to a three-way answer, and only a clear "no
 * debugger" leads on to finding the catcher and building its arguments. Any check that fails
 * returns to the caller, and start-up continues in this process.
 */
#include "windows/frame/CrashCatcher.h"

#include "settings/VersionInfo.h"
#include "windows/frame/ExecutableFolder.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

constexpr std::string_view kTracerField = "TracerPid:";
constexpr const char* kCatcherName = "catcher";

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// The first line with the field name decides, and later ones are not looked at. "TracerPid:\t0"
// gives 0, while "TracerPid:\t12x" gives none because the number must fill the rest of the line.
std::optional<long> ParseTracerPid(std::string_view statusText)
{
    std::size_t at = 0;
    while (at < statusText.size()) {
        std::size_t end = statusText.find('\n', at);
        if (end == std::string_view::npos)
            end = statusText.size();
        const std::string_view line = statusText.substr(at, end - at);
        // After a last line without a newline this lies one past the end, which ends the loop.
        at = end + 1;
        if (!line.starts_with(kTracerField))
            continue;
        // std::from_chars does not skip leading blanks, so the tab after the colon has to go
        // first.
        const std::string_view number = TrimBlanks(line.substr(kTracerField.size()));
        long value = 0;
        const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (number.empty() || error != std::errc() || last != number.data() + number.size() || value < 0)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> ReadProcessStatus()
{
    std::ifstream in("/proc/self/status");
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DebuggerCheck CheckForDebugger(const ProcessStatusReader& reader)
{
    // An empty reader counts the same as a status that cannot be read.
    const std::optional<std::string> status = reader ? reader() : std::nullopt;
    if (!status)
        return DebuggerCheck::NoFunction;
    const std::optional<long> tracer = ParseTracerPid(*status);
    if (!tracer)
        return DebuggerCheck::NoFunction;
    return *tracer == 0 ? DebuggerCheck::NoDebugger : DebuggerCheck::Debugger;
}

std::vector<std::string> BuildCatcherArgv(const std::string& catcherPath, const VersionInfo& version,
                                          const std::string& executablePath, int argc, const char* const* argv)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d.%d.%d.%d", version.GetMajor(), version.GetMinor(),
                  version.GetRelease(), version.GetBuild());
    std::vector<std::string> list{catcherPath, version.GetProductName() + " " + numbers, executablePath};
    if (argc >= 2 && argv && argv[1])
        list.emplace_back(argv[1]);
    return list;
}

void HandOverToCatcher(int argc, const char* const* argv, const ProcessStatusReader& reader)
{
    // An unknown state also stops the hand-over, as NoFunction is not NoDebugger.
    if (CheckForDebugger(reader) != DebuggerCheck::NoDebugger)
        return;
    const std::filesystem::path executable = ExecutablePath();
    if (executable.empty())
        return;
    const std::string catcher = FindProgramFile(kCatcherName).string();
    if (access(catcher.c_str(), X_OK) != 0)
        return;
    const std::vector<std::string> list = BuildCatcherArgv(catcher, TheVersionInfo(), executable.string(), argc, argv);
    // These pointers lead into the strings of list, which must stay alive and unchanged until the
    // exec.
    std::vector<char*> pointers;
    for (const std::string& item : list)
        pointers.push_back(const_cast<char*>(item.c_str()));
    pointers.push_back(nullptr);
    // Returns only when the exec failed; on success nothing after it runs.
    execv(catcher.c_str(), pointers.data());
}
