// What the script bridge needs of the program above it: the scripting
// console, the frame's windows as their connection objects, and modal
// message dialogs. The frame implements it; tests put in their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class ChannelTarget;
class ConnectionContext;

// A message dialog asked for by a script.
struct ScriptDialog {
    std::string_view text;
    // The mt constant; none for ShowMessage's plain box.
    std::optional<std::uint8_t> type;
    // The mb bits.
    std::uint32_t buttons = 0;
};

// The mr, mt, mb values scripts use.
namespace ScriptDialogValue {
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                     mrNo = 7, mrAll = 8;
inline constexpr std::uint8_t mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4;
inline constexpr std::uint32_t mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32,
                               mbIgnore = 64, mbAll = 128, mbHelp = 1024;
}  // namespace ScriptDialogValue

class ScriptProgram {
public:
    virtual ~ScriptProgram() = default;

    // Makes the console when it is missing and shows it, leaving the focus
    // where it is; false when there can be none (the program is ending).
    virtual bool ShowConsole() = 0;
    // One row of script output.
    virtual void AddOutputLine(std::string_view line) = 0;

    // The connection of the first server window with that host, case ignored.
    virtual ConnectionContext* FindServer(std::string_view host) const = 0;
    // The active child window's connection; null when it has none.
    virtual ConnectionContext* ActiveServer() const = 0;
    // The active child window when it is a channel window.
    virtual ChannelTarget* ActiveChannel() const = 0;
    // A script line (kind EvScript, no nick) in the active child window.
    virtual void PrintInActiveWindow(std::string_view text) = 0;
    // Runs the dialog modally; the mr value of the button chosen.
    virtual int ShowDialog(const ScriptDialog& dialog) = 0;
};
