#include "scripting/VelkoScript.h"

#include "lists/ScriptsMgr.h"
#include "scripting/ScriptHandlers.h"
#include "scripting/ScriptModule.h"
#include "scripting/ScriptProgram.h"
#include "scripting/host/VelkoScriptHost.h"
#include "session/seams/ScriptEvaluator.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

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

}  // namespace

VelkoScript::VelkoScript(ScriptProgram* program) : program_(program), handlers_(std::make_unique<ScriptHandlers>())
{
    theBridge = this;
    VS_Callbacks callbacks;
    callbacks.output = OnScriptOutput;
    running_ = VS_Setup(callbacks, ScriptModule());
    if (!running_) {
        std::fputs("The PHP engine did not start; scripts are off.\n", stderr);
        return;
    }
    InstallScriptEventHost(this);
    InstallScriptEvaluator([this](std::string_view code) { EvalScript(code); });
}

VelkoScript::~VelkoScript()
{
    if (running_) {
        InstallScriptEvaluator({});
        InstallScriptEventHost(nullptr);
        handlers_->Clear();
        VS_Cleanup();
    }
    // What shut-down printed without a final line feed.
    if (!pending_.empty())
        AddOutputLine(std::exchange(pending_, {}));
    theBridge = nullptr;
}

int VelkoScript::Fire(ScriptEventId id, const ScriptEventArgs& args)
{
    if (!running_ || id < 0 || id >= kScriptEventCount)
        return 1;
    RunDeferredReload();
    int result = 1;
    // The count is read again before each entry: handlers may add or remove.
    // After running out of memory every handler would fail the same way.
    for (std::size_t i = 0; i < handlers_->Count(id) && result != 0 && !memoryReload_; ++i) {
        const std::shared_ptr<const TScriptEvent> entry = handlers_->At(id, i);
        result = entry->Call(*this, args);
    }
    RunDeferredReload();
    return result;
}

VelkoScript::BudgetScope::BudgetScope(VelkoScript& bridge) : bridge_(bridge)
{
    if (bridge_.budgetScopes_++ == 0)
        VS_StartBudget(static_cast<long>(bridge_.budget_.count()));
}

VelkoScript::BudgetScope::~BudgetScope()
{
    if (--bridge_.budgetScopes_ == 0)
        VS_StopBudget();
}

VelkoScript::BudgetPause::BudgetPause(VelkoScript* bridge)
    : bridge_(bridge), scopes_(bridge ? std::exchange(bridge->budgetScopes_, 0) : 0)
{
    if (scopes_ > 0)
        VS_StopBudget();
}

VelkoScript::BudgetPause::~BudgetPause()
{
    if (scopes_ > 0) {
        bridge_->budgetScopes_ = scopes_;
        VS_StartBudget(static_cast<long>(bridge_->budget_.count()));
    }
}

bool VelkoScript::RunGuarded(void (*body)(void* context), void* context)
{
    return CountCall([body, context] { return VS_Guarded(body, context); });
}

bool VelkoScript::CountCall(const std::function<bool()>& guardedCall)
{
    const BudgetScope budget(*this);
    ++depth_;
    const bool completed = guardedCall();
    if (VS_TakeOutOfMemory())
        memoryReload_ = true;
    if (!completed && depth_ > 1)
        nestedFatal_ = true;
    if (--depth_ == 0)
        nestedFatal_ = false;
    return completed;
}

bool VelkoScript::TakeNestedFatal()
{
    return std::exchange(nestedFatal_, false);
}

void VelkoScript::EvalScript(std::string_view code)
{
    if (!running_)
        return;
    RunDeferredReload();
    CountCall([code] { return VS_Eval(code); });
    RunDeferredReload();
}

void VelkoScript::RunScriptCode(std::string_view code)
{
    EvalScript("eval( '" + EscapeForScript(code) + ";' );");
}

void VelkoScript::LoadScripts(const ScriptsMgr& scripts)
{
    LoadFiles(EnabledFiles(scripts));
}

void VelkoScript::LoadFiles(std::vector<std::string> files)
{
    loading_ = true;
    for (std::size_t i = 0; i < files.size();) {
        RunScriptCode(IncludeScriptCode(files[i]));
        if (!std::exchange(memoryReload_, false)) {
            ++i;
            continue;
        }
        // What it held goes with the request; the files before it run again.
        FlushScriptOutput();
        AddOutputLine("The script " + files[i] + " ran out of memory while loading and is left out");
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        handlers_->Clear();
        VS_ResetCode();
        i = 0;
    }
    loading_ = false;
    loadedFiles_ = std::move(files);
}

void VelkoScript::ReloadScripts(const ScriptsMgr& scripts)
{
    if (!running_)
        return;
    // Resetting the engine under a running call would free what it runs.
    if (depth_ > 0) {
        deferredReload_ = EnabledFiles(scripts);
        return;
    }
    Reload(EnabledFiles(scripts));
}

void VelkoScript::Reload(const std::vector<std::string>& files)
{
    VS_SaveState();
    handlers_->Clear();
    VS_ResetCode();
    LoadFiles(files);
    VS_RestoreState();
}

void VelkoScript::RunDeferredReload()
{
    if (depth_ > 0 || loading_)
        return;
    if (deferredReload_) {
        const std::vector<std::string> files = std::move(*deferredReload_);
        deferredReload_.reset();
        memoryReload_ = false;
        Reload(files);
    } else if (std::exchange(memoryReload_, false)) {
        Reload(loadedFiles_);
        FlushScriptOutput();
        AddOutputLine("Scripts reloaded after running out of memory");
    }
}

void VelkoScript::Output(std::string_view bytes)
{
    if (program_)
        program_->ShowConsole();
    // A NUL ends the text of this piece.
    std::string_view rest = bytes.substr(0, bytes.find('\0'));
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
        pending_.append(rest.substr(0, end));
        AddOutputLine(std::exchange(pending_, {}));
    }
    pending_.append(rest);
}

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
    VS_InterruptForExit();
}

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
