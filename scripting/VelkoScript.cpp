#include "scripting/VelkoScript.h"

#include "lists/ScriptsMgr.h"
#include "session/ScriptEvaluator.h"
#include "scripting/ScriptHandlers.h"
#include "scripting/ScriptModule.h"
#include "scripting/ScriptProgram.h"
#include "scripting/host/VelkoScriptHost.h"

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
    int result = 1;
    // The count is read again before each entry: handlers may add or remove.
    for (std::size_t i = 0; i < handlers_->Count(id) && result != 0; ++i) {
        const std::shared_ptr<const TScriptEvent> entry = handlers_->At(id, i);
        result = entry->Call(*this, args);
    }
    RunDeferredReload();
    return result;
}

bool VelkoScript::RunGuarded(void (*body)(void* context), void* context)
{
    return CountCall([body, context] { return VS_Guarded(body, context); });
}

bool VelkoScript::CountCall(const std::function<bool()>& guardedCall)
{
    ++depth_;
    const bool completed = guardedCall();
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

void VelkoScript::LoadFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        RunScriptCode(IncludeScriptCode(file));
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
    if (depth_ > 0 || !deferredReload_)
        return;
    const std::vector<std::string> files = std::move(*deferredReload_);
    deferredReload_.reset();
    Reload(files);
}

void VelkoScript::Output(std::string_view bytes)
{
    if (program_)
        program_->ShowConsole();
    std::string text;
    text.reserve(bytes.size());
    // A NUL byte is dropped; the text after it still counts.
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(text), [](char c) { return c != '\0'; });
    std::string_view rest(text);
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
