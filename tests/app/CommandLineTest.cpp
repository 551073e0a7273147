#include "settings/VersionInfo.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempHome.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int kExitTimeoutMs = 30000;

std::string VersionLine()
{
    const VersionInfo& version = TheVersionInfo();
    return version.GetProductName() + " " + std::to_string(version.GetMajor()) + "." +
           std::to_string(version.GetMinor()) + "." + std::to_string(version.GetRelease()) + "." +
           std::to_string(version.GetBuild()) + "\n";
}

// A copy of the program beside the catcher stand-in, which notes in the log
// what it was handed.
struct BesideCatcher {
    TempDir folder;
    TempDir home;
    std::filesystem::path program = CopyInto(VELKO_PROGRAM, folder.Path());
    std::filesystem::path catcher = CopyInto(CATCHER_STANDIN, folder.Path());
    std::filesystem::path log = std::filesystem::path(home.Path()) / "catcher.txt";
};

// With no display at all: a command line the program answers itself ends
// before either a display or the catcher is needed.
TEST(CommandLine, HelpAndVersionNeedNoDisplayAndUnknownOptionsAreRefused)
{
    const BesideCatcher setup;
    const std::filesystem::path& program = setup.program;
    const std::filesystem::path& log = setup.log;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("VELKO_HOME"), QString::fromStdString(setup.home.Path()));
    environment.insert(QStringLiteral("VELKO_CATCHER_LOG"), QString::fromStdString(log.string()));

    const std::string version = VersionLine();
    const struct {
        QStringList arguments;
        int exitCode;
        std::string out;  // the whole output, or its start when it ends in "..."
        std::string err;  // a piece of the error output; empty: none at all
    } cases[] = {
        {{"--help"}, 0, "Usage: " + program.string() + " [options]\n...", ""},
        {{"-h"}, 0, "Usage: ...", ""},
        {{"--version"}, 0, version, ""},
        {{"-v"}, 0, version, ""},
        {{"--help", "--version"}, 0, "Usage: ...", ""},
        // Qt's own options pass, in their single-dash, double-dash and "=" forms.
        {{"-platform", "offscreen", "--style", "fusion", "-qwindowtitle=T", "-reverse", "--version"}, 0, version, ""},
        {{"irc://irc.example/", "--version"}, 0, version, ""},
        {{"--bogus"}, 2, "", "velko: Unknown option 'bogus'.\nUsage: "},
        {{"-hv"}, 2, "", "Unknown option 'hv'."},
        {{"irc://irc.example/", "-x"}, 2, "", "Unknown option 'x'."},
        {{"--version", "-platform"}, 2, "", "Missing value after '-platform'."},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.join(QLatin1Char(' ')).toStdString();
        std::filesystem::remove(log);
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(QString::fromStdString(program.string()), c.arguments);
        ASSERT_TRUE(run.waitForFinished(kExitTimeoutMs)) << label;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << label;
        EXPECT_EQ(run.exitCode(), c.exitCode) << label;
        const std::string out = run.readAllStandardOutput().toStdString();
        const std::string err = run.readAllStandardError().toStdString();
        if (c.out.ends_with("..."))
            EXPECT_TRUE(out.starts_with(c.out.substr(0, c.out.size() - 3))) << label << ":\n" << out;
        else
            EXPECT_EQ(out, c.out) << label;
        if (c.err.empty())
            EXPECT_EQ(err, "") << label;
        else
            EXPECT_NE(err.find(c.err), std::string::npos) << label << ":\n" << err;
        EXPECT_FALSE(std::filesystem::exists(log)) << label << ": the catcher ran";
    }
}

// What the parser lets through starts the program as before: the first
// argument, a Qt option among them, goes on to the crash catcher.
TEST(CommandLine, QtOptionsAndOtherArgumentsStartTheProgram)
{
    const BesideCatcher setup;
    const std::filesystem::path& log = setup.log;
    const std::vector<std::string> arguments[] = {
        {"-platform", "offscreen"},
        {"-style=fusion", "irc://irc.example/"},
        {"--", "--bogus"},
    };
    for (const auto& list : arguments) {
        std::filesystem::remove(log);
        ProgramRun run(setup.program, list, {{"VELKO_HOME", setup.home.Path()}, {"VELKO_CATCHER_LOG", log.string()}});
        EXPECT_EQ(run.Wait(kExitTimeoutMs), 0) << list.front();
        const std::string text = FileText(log);
        EXPECT_NE(text.find("\n" + list.front() + "\n"), std::string::npos) << list.front() << ":\n" << text;
    }
}

}  // namespace
