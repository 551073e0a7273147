// The one engine of a test executable (a GoogleTest environment starts and
// ends it), a program that records what scripts do to it, and a fixture
// that gives every test a fresh engine state: no user code, no handlers,
// no output.
#pragma once

#include "platform/Text.h"
#include "scripting/ScriptProgram.h"
#include "scripting/VelkoScript.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "session/targets/ChannelTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TestProgram : public ScriptProgram {
public:
    struct Dialog {
        std::string text;
        std::optional<std::uint8_t> type;
        std::uint32_t buttons;
    };

    bool ShowConsole() override
    {
        ++consoleShown;
        return consoleAvailable;
    }
    void AddOutputLine(std::string_view line) override { lines.emplace_back(line); }
    ConnectionContext* FindServer(std::string_view host) const override
    {
        for (ConnectionContext* server : servers)
            if (EqualsNoCase(server->Session().ServerHost, host))
                return server;
        return nullptr;
    }
    ConnectionContext* ActiveServer() const override { return activeServer; }
    ChannelTarget* ActiveChannel() const override { return activeChannel; }
    void PrintInActiveWindow(std::string_view text) override
    {
        printed.emplace_back(text);
        if (onPrint)
            onPrint(text);
    }
    int ShowDialog(const ScriptDialog& dialog) override
    {
        dialogs.push_back({std::string(dialog.text), dialog.type, dialog.buttons});
        if (onDialog)
            onDialog();
        return dialogResult;
    }

    void Reset() { *this = TestProgram(); }

    std::vector<std::string> lines;
    int consoleShown = 0;
    bool consoleAvailable = true;
    std::vector<ConnectionContext*> servers;
    ConnectionContext* activeServer = nullptr;
    ChannelTarget* activeChannel = nullptr;
    std::vector<std::string> printed;
    std::function<void(std::string_view)> onPrint;
    std::vector<Dialog> dialogs;
    std::function<void()> onDialog;  // while the dialog is open
    int dialogResult = 0;
};

TestProgram& Program();
VelkoScript& Bridge();

class ScriptTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the code through an eval and flushes: every line it printed.
    std::vector<std::string> Run(std::string_view code);
    // What was printed since the last call (or the test's start), flushed,
    // as one text with a line feed after each line.
    std::string Printed();
};

// Whether some line holds the part.
bool HasLine(const std::vector<std::string>& lines, std::string_view part);
