/*
 * Opens links either through the desktop or by starting the browser command from the preferences.
 * For the second way OpenURL passes the link through PassLinkGate, splits the command into program
 * and arguments, and starts the program detached with the link as last argument. InstalledBrowser
 * also supplies the value a load gives an empty Browser.
 */
#include "platform/Text.h"
#include "settings/LinkGate.h"
#include "settings/Prefs.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

struct BrowserCommand {
    std::string_view program;
    std::string_view arguments;
};

// A quoted program runs to the closing quote; otherwise to the first blank.
BrowserCommand SplitBrowserCommand(std::string_view command)
{
    if (!command.empty() && command.front() == '"') {
        command.remove_prefix(1);
        const std::size_t close = command.find('"');
        // Without a closing quote the whole rest is the program.
        if (close == std::string_view::npos)
            return {command, {}};
        return {command.substr(0, close), command.substr(close + 1)};
    }
    const std::size_t blank = command.find(' ');
    if (blank == std::string_view::npos)
        return {command, {}};
    return {command.substr(0, blank), command.substr(blank + 1)};
}

QString Local(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string TPrefs::InstalledBrowser()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() ? std::string() : "xdg-open";
}

void TPrefs::DefaultBrowser()
{
    std::string found = InstalledBrowser();
    // Keeps the current Browser when xdg-open is not found.
    if (!found.empty())
        Browser = std::move(found);
}

void TPrefs::OpenURL(std::string_view url) const
{
    const std::string_view command = TrimBlanks(Browser);
    if (!GetURLNewBrowser() || command.empty()) {
        OpenLinkWithDesktop(url);
        return;
    }
    const auto link = PassLinkGate(url);
    // A link the gate does not pass starts no browser.
    if (!link)
        return;
    const BrowserCommand browser = SplitBrowserCommand(command);
    QStringList arguments = QProcess::splitCommand(Local(browser.arguments));
    // Added after the split, so the link stays one argument whatever characters it holds.
    arguments.append(link->toString(QUrl::FullyEncoded));
    QProcess process;
    process.setProgram(Local(browser.program));
    process.setArguments(arguments);
    if (!process.startDetached())
        if (LinkDesktop* desktop = InstalledLinkDesktop())
            desktop->OpenFailed(link->toString(), process.errorString());
}
