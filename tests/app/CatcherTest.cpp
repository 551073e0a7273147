/*
 * Checks the argument list built for the crash catcher and the reading of a tracer's pid from
 * process status text. Both tests walk tables of inputs and expected results, and a failure prints
 * the case it came from. Version packs four numbers into a table for the first test; the second
 * ends with the running process's own status.
 */
#include "settings/VersionInfo.h"
#include "windows/frame/CrashCatcher.h"

#include <gtest/gtest.h>

namespace {

VersionInfo Version(unsigned major, unsigned minor, unsigned release, unsigned build)
{
    // Two numbers share each field, so 1 and 8 become 65544; a minor or build above 65535 would
    // spill into its neighbour.
    const VersionTable table{(major << 16) | minor, (release << 16) | build, {"040904E4"},
                             {{"040904E4", {{"ProductName", "Velko"}}}}};
    return VersionInfo(table);
}

TEST(CatcherArgv, ProgramVersionPathAndTheFirstArgument)
{
    const VersionInfo version = Version(1, 8, 0, 15);
    const char* one[] = {"velko", nullptr};
    const char* two[] = {"velko", "irc://irc.example/#chan", nullptr};
    const char* three[] = {"velko", "first", "second", nullptr};
    // An empty first argument still counts: the expected list keeps it as a fourth item.
    const char* emptyFirst[] = {"velko", "", nullptr};
    const struct {
        int argc;
        const char* const* argv;
        std::vector<std::string> expected;
    } cases[] = {
        {1, one, {"/opt/v/catcher", "Velko 1.8.0.15", "/opt/v/velko"}},
        {2, two, {"/opt/v/catcher", "Velko 1.8.0.15", "/opt/v/velko", "irc://irc.example/#chan"}},
        {3, three, {"/opt/v/catcher", "Velko 1.8.0.15", "/opt/v/velko", "first"}},
        {2, emptyFirst, {"/opt/v/catcher", "Velko 1.8.0.15", "/opt/v/velko", ""}},
        {0, nullptr, {"/opt/v/catcher", "Velko 1.8.0.15", "/opt/v/velko"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildCatcherArgv("/opt/v/catcher", version, "/opt/v/velko", c.argc, c.argv), c.expected)
            << "argc " << c.argc;
    // 65535 is the largest build its 16-bit half can hold.
    EXPECT_EQ(BuildCatcherArgv("c", Version(2, 10, 300, 65535), "e", 1, one)[1], "Velko 2.10.300.65535");
}

TEST(CatcherArgv, TracerPidOfTheStatusText)
{
    // Zero is a valid reading, distinct from none: a missing, non-numeric or negative value gives
    // nullopt, and so NoFunction. The name must match whole, hence XTracerPid.
    const struct {
        std::string status;
        std::optional<long> tracer;
        DebuggerCheck check;
    } cases[] = {
        {"Name:\tvelko\nState:\tR\nTracerPid:\t0\nUid:\t0\n", 0, DebuggerCheck::NoDebugger},
        {"Name:\tvelko\nTracerPid:\t4711\n", 4711, DebuggerCheck::Debugger},
        {"TracerPid:   12  \n", 12, DebuggerCheck::Debugger},
        {"TracerPid:\t0", 0, DebuggerCheck::NoDebugger},
        {"Name:\tvelko\nPid:\t1\n", std::nullopt, DebuggerCheck::NoFunction},
        {"TracerPid:\tx\n", std::nullopt, DebuggerCheck::NoFunction},
        {"TracerPid:\t\n", std::nullopt, DebuggerCheck::NoFunction},
        {"TracerPid:\t-3\n", std::nullopt, DebuggerCheck::NoFunction},
        {"XTracerPid:\t0\n", std::nullopt, DebuggerCheck::NoFunction},
        {"", std::nullopt, DebuggerCheck::NoFunction},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTracerPid(c.status), c.tracer) << c.status;
        EXPECT_EQ(CheckForDebugger([&] { return std::optional<std::string>(c.status); }), c.check) << c.status;
    }
    EXPECT_EQ(CheckForDebugger([] { return std::optional<std::string>(); }), DebuggerCheck::NoFunction);
    // Only the presence of a pid is checked, so the test also passes under a debugger.
    EXPECT_TRUE(ParseTracerPid(ReadProcessStatus().value_or("")).has_value());
}

}  // namespace
