// The script bridge: starts the engine with the program's module, loads and
// reloads the user's scripts, evaluates console and /CALL code, gathers what
// scripts print into console lines, and runs the handlers that scripts
// registered for the program's events. One bridge for the whole run; it
// installs itself as the /CALL evaluator at once and as the script event
// host once the engine runs. The engine starts when script code first has
// to run: an enabled script to load, console or /CALL code.
#pragma once

#include "session/seams/ScriptEvents.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ScriptHandlers;
class ScriptProgram;
class ScriptsMgr;

// The wall-clock budget of each call from the program into script code (a
// handler, console code, /CALL, a file's top level).
inline constexpr std::chrono::milliseconds kScriptBudget{10'000};
// How deep an event may be raised inside its own handlers.
inline constexpr int kEventNesting = 16;
// What a call ended by a fatal error may leave behind before the scripts
// are reloaded to give it back.
inline constexpr std::size_t kMemoryLeftBehind = 32u << 20;
// Once an exit signal came: how long script code may still run in all (each
// call gets half of what is left, so the next still runs), and when script
// code stuck where the engine never looks at its budget is left behind.
inline constexpr std::chrono::milliseconds kExitGrace{1000};
inline constexpr std::chrono::milliseconds kExitLastPoint{1500};

class VelkoScript : public ScriptEventHost {
public:
    // The engine can start only once per process; the bridge starts it when
    // first needed. Without a program (or once it is taken away) output goes
    // to stderr and the functions that reach the program do nothing.
    explicit VelkoScript(ScriptProgram* program);
    // Releases every handler, then shuts the engine down when it started;
    // both run under a budget, as script code: each handler's release,
    // shutdown function and destructor on its own, the pieces of one script
    // sharing its budget.
    ~VelkoScript() override;
    VelkoScript(const VelkoScript&) = delete;
    VelkoScript& operator=(const VelkoScript&) = delete;

    // Starts the engine unless it was started before: whether it runs. One
    // that did not start is not tried again. EvalScript and RunScriptCode
    // call it, the loads and reloads when some script is enabled; before it
    // every event answers 1 without a call.
    bool Start();
    bool EngineStarted() const { return started_; }
    // Started, and not left behind at an exit.
    bool IsRunning() const { return running_; }
    ScriptProgram* Program() const { return program_; }
    void SetProgram(ScriptProgram* program) { program_ = program; }

    // The handlers of the id in registration order until one returns 0:
    // the last result, 1 when none ran. Each has a budget of its own; none
    // runs once the enclosing call's budget has ended, or the exit's grace.
    // Raised inside its own handlers deeper than kEventNesting, the event is
    // not raised and the script code that raised it is ended.
    int Fire(ScriptEventId id, const ScriptEventArgs& args) override;
    // Running with a handler of the id, or with a reload waiting (which a
    // Fire runs first, and which may register one).
    bool Handles(ScriptEventId id) const override;

    // The code as it is (/CALL).
    void EvalScript(std::string_view code);
    // The code as a whole through an eval, so that a parse error names it.
    void RunScriptCode(std::string_view code);
    // include_once of every enabled script, in list order.
    void LoadScripts(const ScriptsMgr& scripts);
    // Old handlers and code go, the enabled scripts run again (an engine
    // not started yet only loads them). While a script call is running this
    // waits until the last one has returned.
    // After a call ran out of memory, or was ended holding more than
    // kMemoryLeftBehind above what the scripts held before it, the same
    // happens by itself (the engine keeps what an ended call held until its
    // request ends); a script that runs out of memory while loading is left
    // out.
    void ReloadScripts(const ScriptsMgr& scripts);
    // Output printed without a final line feed becomes a console line.
    void FlushScriptOutput();

    // What the module's functions use.
    ScriptHandlers& Handlers() { return *handlers_; }
    // While the scripts unload (their shutdown functions and destructors
    // run), no handler is registered.
    bool Unloading() const { return unloading_; }
    // Runs body inside the engine's guard, counted as a script call. A fatal
    // error inside a nested call marks the enclosing script for ending.
    bool RunGuarded(void (*body)(void* context), void* context);
    // Whether a nested call died since the last ask; asking clears it.
    bool TakeNestedFatal();
    int CallDepth() const { return depth_; }
    std::chrono::milliseconds Budget() const { return budget_; }
    void SetBudget(std::chrono::milliseconds budget) { budget_ = budget; }
    // The budget a call starting now gets: the whole one, or once the
    // program is closing, half of what is left of the exit's grace.
    long CallBudget() const;
    // Bytes the engine printed.
    void Output(std::string_view bytes);

    // While one lives, the running budget is stopped (a modal dialog the
    // user reads); calls made meanwhile have budgets of their own, and the
    // paused call gets a whole budget again afterwards. What they do is
    // theirs: their fatal errors and the events they raise do not count
    // for the paused call.
    class BudgetPause {
    public:
        explicit BudgetPause(VelkoScript* bridge);
        ~BudgetPause();
        BudgetPause(const BudgetPause&) = delete;
        BudgetPause& operator=(const BudgetPause&) = delete;

    private:
        VelkoScript* bridge_;
        int scopes_;
        bool nestedFatal_ = false;
        std::array<int, kScriptEventCount> firing_{};
    };

private:
    // The budget runs from the first of these to the end of the last.
    class BudgetScope {
    public:
        explicit BudgetScope(VelkoScript& bridge);
        ~BudgetScope();
        BudgetScope(const BudgetScope&) = delete;
        BudgetScope& operator=(const BudgetScope&) = delete;

    private:
        VelkoScript& bridge_;
    };

    // Counts a call into the engine around a guarded call (which says
    // whether it completed).
    bool CountCall(const std::function<bool()>& guardedCall);
    void AddOutputLine(std::string_view line);
    void LoadFiles(std::vector<std::string> files);
    void Reload(const std::vector<std::string>& files);
    void RunDeferredReload();
    // The handlers go and the engine's request ends, as one script call.
    void EndScripts();
    void RestartEngine();
    void RefuseNestedEvent(ScriptEventId id);
    // After a guarded call: the engine was left behind at the exit.
    void NoteAbandoned();
    bool GraceOver() const;

    enum class ReloadCause { None, OutOfMemory, LeftBehind };

    ScriptProgram* program_;
    std::unique_ptr<ScriptHandlers> handlers_;
    std::string pending_;
    int depth_ = 0;
    std::chrono::milliseconds budget_ = kScriptBudget;
    int budgetScopes_ = 0;
    bool nestedFatal_ = false;
    std::array<int, kScriptEventCount> firing_{};
    ReloadCause memoryReload_ = ReloadCause::None;
    std::size_t heldBefore_ = 0;
    std::size_t leftBehind_ = 0;
    bool loading_ = false;
    bool unloading_ = false;
    std::vector<std::string> loadedFiles_;
    bool startTried_ = false;
    bool started_ = false;
    bool running_ = false;
    std::optional<std::vector<std::string>> deferredReload_;
};

// The one bridge; null before CreateScriptHost and after DestroyScriptHost.
VelkoScript* ScriptHost();
void CreateScriptHost(ScriptProgram* program);
void DestroyScriptHost();

// From an exit signal's handler (async-signal-safe, any thread): the
// program is closing. Script code that is running under its budget is
// ended at its next step (a blocking call returns early), and so is any
// entered before that budget stops, so the event loop runs again; script
// code run after it gets the exit's grace, and a dialog it asks for is not
// shown. A second signal ends the grace.
void InterruptScriptsForExit();
// Whether an exit signal came: the program is closing.
bool ProgramClosing();

// Every backslash doubled, then every single quote escaped, so the text can
// stand between single quotes in PHP source.
std::string EscapeForScript(std::string_view text);
// The code that loads one script file.
std::string IncludeScriptCode(std::string_view file);
