/*
 * Runs the script engine for the program: starts it on first need, evaluates code, fires events
 * and reloads scripts. Guarded calls go through CountCall(), which tracks nesting, time and
 * memory; output comes back through OnScriptOutput() and is cut into console lines. The engine
 * cannot be reset under running script code, so reloads wait in deferredReload_ or memoryReload_
 * until RunDeferredReload() finds depth_ at 0.
 */
#include "scripting/VelkoScript.h"

#include "lists/ScriptsMgr.h"
#include "scripting/ScriptHandlers.h"
#include "scripting/ScriptModule.h"
#include "scripting/ScriptProgram.h"
#include "scripting/host/VelkoScriptHost.h"
#include "session/seams/ScriptEvaluator.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

namespace {

// The destructor clears this last, so text printed while the engine shuts down still reaches the
// bridge. Without a bridge, output goes to stderr.
VelkoScript* theBridge = nullptr;

int OnScriptOutput(const char* bytes, std::size_t length)
{
    if (theBridge)
        theBridge->Output(std::string_view(bytes, length));
    else
        std::fwrite(bytes, 1, length, stderr);
    return 0;
}

std::vector<std::string> EnabledFiles(const ScriptsMgr& scripts)
{
    std::vector<std::string> files;
    scripts.LoadScripts([&files](const std::string& file) { files.push_back(file); });
    return files;
}

// The unloading's pieces of script code: those of one script share its
// budget, and once it is used up the rest of that script's are left out.
// A piece ended sooner (by the exit's grace, which each piece gets half of
// what is left of) leaves the script's next piece its turn.
class UnloadBudgets : public VS_ShutdownPieces {
public:
    explicit UnloadBudgets(const VelkoScript& bridge) : bridge_(bridge) {}

    // The smaller of what the script has left and what one call may use; 0 leaves the piece out.
    // If a script has 5000 ms and its first piece took 3000, the next gets 2000 at most.
    long Budget(std::string_view script) override
    {
        const std::chrono::milliseconds left = LeftOf(script);
        started_ = std::chrono::steady_clock::now();
        return left.count() <= 0 ? 0 : std::min(static_cast<long>(left.count()), bridge_.CallBudget());
    }
    // Belongs to the Budget() call just before it, since started_ holds a single start time.
    // Rounding up charges a piece of 0.2 ms as 1 ms, so many tiny pieces still use up the budget.
    void Ran(std::string_view script) override
    {
        std::chrono::milliseconds& left = left_[std::string(script)];
        left -= std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    }

private:
    // try_emplace gives a script the full budget when it is first seen and leaves an existing
    // remainder alone.
    std::chrono::milliseconds LeftOf(std::string_view script)
    {
        return left_.try_emplace(std::string(script), bridge_.Budget()).first->second;
    }

    const VelkoScript& bridge_;
    std::map<std::string, std::chrono::milliseconds, std::less<>> left_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace

// Does not start the engine; EvalScript() does so when code first arrives. The evaluator captures
// this object, so the destructor has to take it out again.
VelkoScript::VelkoScript(ScriptProgram* program) : program_(program), handlers_(std::make_unique<ScriptHandlers>())
{
    theBridge = this;
    InstallScriptEvaluator([this](std::string_view code) { EvalScript(code); });
}

// The engine is set up once at most. Later calls return running_, so a failed start is not
// repeated and abandoned scripts stay off.
bool VelkoScript::Start()
{
    if (std::exchange(startTried_, true))
        return running_;
    VS_Callbacks callbacks;
    callbacks.output = OnScriptOutput;
    // The two flags part later: running_ falls when script code is abandoned, while started_ stays
    // true so that the destructor still cleans up.
    started_ = running_ = VS_Setup(callbacks, ScriptModule());
    if (!running_) {
        std::fputs("The PHP engine did not start; scripts are off.\n", stderr);
        return false;
    }
    // Until now every event had no handler, at no cost.
    InstallScriptEventHost(this);
    return true;
}

// The order counts: first the entrances are closed, then the handlers are released while the
// engine still exists, and only then is the engine cleaned up.
VelkoScript::~VelkoScript()
{
    InstallScriptEvaluator({});
    if (started_) {
        InstallScriptEventHost(nullptr);
        EndScripts();
        VS_Cleanup();
    }
    // What shut-down printed without a final line feed.
    if (!pending_.empty())
        AddOutputLine(std::exchange(pending_, {}));
    theBridge = nullptr;
}

// A handler's 0 stops the remaining handlers and is returned. Otherwise the result is that of the
// last handler called, or 1 when none ran.
int VelkoScript::Fire(ScriptEventId id, const ScriptEventArgs& args)
{
    if (!running_ || id < 0 || id >= kScriptEventCount)
        return 1;
    // Comes before the count because a reload replaces the handlers. It can also end with running_
    // false, hence the second test.
    RunDeferredReload();
    if (!running_ || handlers_->Count(id) == 0 || (depth_ > 0 && VS_BudgetEnded()) || GraceOver())
        return 1;
    int& firing = firing_[static_cast<std::size_t>(id)];
    if (firing >= kEventNesting) {
        RefuseNestedEvent(id);
        return 1;
    }
    ++firing;
    int result = 1;
    // The count is read again before each entry: handlers may add or remove.
    // After running out of memory every handler would fail the same way.
    for (std::size_t i = 0; i < handlers_->Count(id) && result != 0 && memoryReload_ == ReloadCause::None
                            && running_ && !GraceOver();
         ++i) {
        // The shared pointer keeps the entry alive when the handler removes itself during its own
        // call.
        const std::shared_ptr<const TScriptEvent> entry = handlers_->At(id, i);
        result = entry->Call(*this, args);
    }
    --firing;
    RunDeferredReload();
    return result;
}

bool VelkoScript::Handles(ScriptEventId id) const
{
    if (!running_ || id < 0 || id >= kScriptEventCount)
        return false;
    // A waiting reload counts as a yes: it is Fire() that carries it out, and the reloaded scripts
    // may register a handler for this event.
    return handlers_->Count(id) > 0 || deferredReload_.has_value() || memoryReload_ != ReloadCause::None;
}

void VelkoScript::RefuseNestedEvent(ScriptEventId id)
{
    const std::string_view constant = ScriptEventConstant(id);
    const std::string name = constant.empty() ? "event " + std::to_string(id) : std::string(constant);
    // Puts out an unfinished line first, so that the message does not overtake it.
    FlushScriptOutput();
    AddOutputLine("The script " + std::string(VS_RunningScript()) + " raised " + name + " inside its own handlers "
                  + std::to_string(kEventNesting) + " deep and is ended");
    // The script code that raised it ends when its call returns.
    nestedFatal_ = true;
}

// The grace is negative while the program is not closing. With 1000 ms of it left a call gets 500
// at most, so later calls still find some.
long VelkoScript::CallBudget() const
{
    const long whole = static_cast<long>(budget_.count());
    const long grace = VS_ExitGraceLeft();
    return grace < 0 ? whole : std::min(whole, grace / 2);
}

bool VelkoScript::GraceOver() const
{
    return VS_ExitGraceLeft() == 0;
}

// Only the outermost scope starts the clock, so nested calls share its time and do not extend it.
VelkoScript::BudgetScope::BudgetScope(VelkoScript& bridge) : bridge_(bridge)
{
    if (bridge_.budgetScopes_++ == 0)
        VS_StartBudget(bridge_.CallBudget());
}

VelkoScript::BudgetScope::~BudgetScope()
{
    if (--bridge_.budgetScopes_ == 0)
        VS_StopBudget();
}

// Sets the scopes, the fatal mark and the nesting counters aside, so code run meanwhile starts
// like an outermost call. depth_ is left alone, because the paused script is still on the stack
// and a reload has to keep waiting.
VelkoScript::BudgetPause::BudgetPause(VelkoScript* bridge)
    : bridge_(bridge), scopes_(bridge ? std::exchange(bridge->budgetScopes_, 0) : 0)
{
    if (!bridge_)
        return;
    nestedFatal_ = std::exchange(bridge_->nestedFatal_, false);
    firing_ = std::exchange(bridge_->firing_, {});
    if (scopes_ > 0)
        VS_StopBudget();
}

// Restores what was set aside and starts a fresh call budget, not the remainder of the old one.
VelkoScript::BudgetPause::~BudgetPause()
{
    if (!bridge_)
        return;
    bridge_->nestedFatal_ = nestedFatal_;
    bridge_->firing_ = firing_;
    if (scopes_ > 0) {
        bridge_->budgetScopes_ = scopes_;
        VS_StartBudget(bridge_->CallBudget());
    }
}

bool VelkoScript::RunGuarded(void (*body)(void* context), void* context)
{
    if (!running_)
        return false;
    return CountCall([body, context] { return VS_Guarded(body, context); });
}

// Runs one guarded call and settles what it left behind; the result tells whether it ran to its
// end. The reloads it notes are carried out later, by RunDeferredReload().
bool VelkoScript::CountCall(const std::function<bool()>& guardedCall)
{
    const BudgetScope budget(*this);
    if (depth_ == 0)
        heldBefore_ = VS_MemoryUsage();
    ++depth_;
    // A death before this call belongs to the enclosing one, not to this.
    const bool enclosingFatal = std::exchange(nestedFatal_, false);
    const bool completed = guardedCall();
    NoteAbandoned();
    if (VS_TakeOutOfMemory())
        memoryReload_ = ReloadCause::OutOfMemory;
    // depth_ still counts this call: a death at depth 2 marks the enclosing code to end too, while
    // one at depth 1 has nothing around it.
    nestedFatal_ = enclosingFatal || (!completed && depth_ > 1);
    if (--depth_ == 0) {
        nestedFatal_ = false;
        const std::size_t held = VS_MemoryUsage();
        // Only an ended call is tested, since a completed one may keep memory on purpose, in
        // globals for example. A reload for lack of memory is already due and goes first.
        if (!completed && memoryReload_ == ReloadCause::None && held > heldBefore_ + kMemoryLeftBehind) {
            memoryReload_ = ReloadCause::LeftBehind;
            leftBehind_ = held - heldBefore_;
        }
    }
    return completed;
}

// Clearing running_ turns away later calls and also keeps this message from appearing twice.
void VelkoScript::NoteAbandoned()
{
    if (!running_ || !VS_Abandoned())
        return;
    running_ = false;
    FlushScriptOutput();
    AddOutputLine("Script code did not stop when the program was closing; no script runs any more");
}

// Reading clears the mark, so it is acted on once.
bool VelkoScript::TakeNestedFatal()
{
    return std::exchange(nestedFatal_, false);
}

// The first reload lets the code meet the current scripts; the second deals with memory trouble
// the code caused. Both do nothing when this runs inside another call.
void VelkoScript::EvalScript(std::string_view code)
{
    if (!Start())
        return;
    RunDeferredReload();
    CountCall([code] { return VS_Eval(code); });
    RunDeferredReload();
}

// Adds the semicolon itself and escapes the code as a quoted text. For a.php the result is eval(
// 'include_once( \'a.php\' );' );
void VelkoScript::RunScriptCode(std::string_view code)
{
    EvalScript("eval( '" + EscapeForScript(code) + ";' );");
}

void VelkoScript::LoadScripts(const ScriptsMgr& scripts)
{
    std::vector<std::string> files = EnabledFiles(scripts);
    if (!files.empty() && Start())
        LoadFiles(std::move(files));
}

// loading_ keeps RunDeferredReload() out, so this loop handles lack of memory itself. If b of a,
// b, c runs out, the engine restarts and a and c are loaded. Each restart shortens the list, so
// the loop ends.
void VelkoScript::LoadFiles(std::vector<std::string> files)
{
    loading_ = true;
    for (std::size_t i = 0; i < files.size();) {
        RunScriptCode(IncludeScriptCode(files[i]));
        if (std::exchange(memoryReload_, ReloadCause::None) != ReloadCause::OutOfMemory) {
            ++i;
            continue;
        }
        // What it held goes with the request; the files before it run again.
        FlushScriptOutput();
        AddOutputLine("The script " + files[i] + " ran out of memory while loading and is left out");
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        RestartEngine();
        i = 0;
    }
    loading_ = false;
    // Holds only the files that were kept, so a reload after memory trouble does not try the
    // dropped ones again.
    loadedFiles_ = std::move(files);
}

void VelkoScript::ReloadScripts(const ScriptsMgr& scripts)
{
    if (!started_) {
        LoadScripts(scripts);
        return;
    }
    if (!running_)
        return;
    // Resetting the engine under a running call would free what it runs.
    if (depth_ > 0) {
        // The list is read now, not when the reload happens; a later request replaces it.
        deferredReload_ = EnabledFiles(scripts);
        return;
    }
    Reload(EnabledFiles(scripts));
}

// The state is saved before the request ends and restored only after the scripts have been loaded
// again.
void VelkoScript::Reload(const std::vector<std::string>& files)
{
    VS_SaveState();
    RestartEngine();
    LoadFiles(files);
    VS_RestoreState();
}

void VelkoScript::EndScripts()
{
    const BudgetScope budget(*this);
    // Destructors may run script code here; the raised depth keeps it from starting a reload in
    // the middle of the unloading.
    ++depth_;
    unloading_ = true;
    // One handler's release (a destructor it holds the last reference to)
    // cannot use up another's budget.
    for (std::shared_ptr<const TScriptEvent>& handler : handlers_->TakeAll()) {
        VS_StartBudget(CallBudget());
        handler.reset();
    }
    if (running_) {
        UnloadBudgets pieces(*this);
        VS_EndRequest(pieces);
    }
    unloading_ = false;
    --depth_;
    // Marks set during the unloading went with the old request; kept, they would cause another
    // reload.
    nestedFatal_ = false;
    memoryReload_ = ReloadCause::None;
}

void VelkoScript::RestartEngine()
{
    EndScripts();
    VS_StartRequest();
}

void VelkoScript::RunDeferredReload()
{
    if (depth_ > 0 || loading_)
        return;
    if (deferredReload_) {
        // Taken out and cleared first, because Reload() evaluates code that comes back to this
        // method.
        const std::vector<std::string> files = std::move(*deferredReload_);
        deferredReload_.reset();
        memoryReload_ = ReloadCause::None;
        Reload(files);
        return;
    }
    switch (std::exchange(memoryReload_, ReloadCause::None)) {
    case ReloadCause::None:
        return;
    case ReloadCause::OutOfMemory:
        Reload(loadedFiles_);
        FlushScriptOutput();
        AddOutputLine("Scripts reloaded after running out of memory");
        return;
    case ReloadCause::LeftBehind:
        Reload(loadedFiles_);
        FlushScriptOutput();
        // Shifting by 20 divides by 1048576 and rounds down: 52428800 bytes show as 50 MB.
        AddOutputLine("Scripts reloaded: the ended call left " + std::to_string(leftBehind_ >> 20) + " MB behind");
        return;
    }
}

void VelkoScript::Output(std::string_view bytes)
{
    if (program_)
        program_->ShowConsole();
    // A NUL ends the text of this piece.
    std::string_view rest = bytes.substr(0, bytes.find('\0'));
    // Text after the last line feed waits in pending_ for the next piece: "ab\ncd" and then "ef\n"
    // give the lines "ab" and "cdef".
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
        pending_.append(rest.substr(0, end));
        AddOutputLine(std::exchange(pending_, {}));
    }
    pending_.append(rest);
}

// Falls back to stderr when no console can be shown. The length is passed along because a view
// need not end in a NUL.
void VelkoScript::AddOutputLine(std::string_view line)
{
    if (program_ && program_->ShowConsole())
        program_->AddOutputLine(line);
    else
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void VelkoScript::FlushScriptOutput()
{
    if (!pending_.empty())
        AddOutputLine(std::exchange(pending_, {}));
}

VelkoScript* ScriptHost()
{
    return theBridge;
}

// The constructor stores the new object in theBridge, which DestroyScriptHost() deletes. With a
// bridge in place the call does nothing, even for another program.
void CreateScriptHost(ScriptProgram* program)
{
    if (!theBridge)
        new VelkoScript(program);
}

void DestroyScriptHost()
{
    delete theBridge;
}

void InterruptScriptsForExit()
{
    VS_BeginExit(static_cast<long>(kExitGrace.count()), static_cast<long>(kExitLastPoint.count()));
}

// Zero still means closing, with the grace used up; only a negative value means that no exit has
// begun.
bool ProgramClosing()
{
    return VS_ExitGraceLeft() >= 0;
}

// Backslash and single quote are the two characters with a meaning in a single-quoted PHP string,
// so it's becomes it\'s and the rest stays as it is.
std::string EscapeForScript(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string IncludeScriptCode(std::string_view file)
{
    return "include_once( '" + EscapeForScript(file) + "' )";
}
