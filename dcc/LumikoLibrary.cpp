/*
 * Loads the shared library, binds its entry points and forwards calls to them with the one handle
 * made in the constructor. Every forwarding method first asks IsAvailable(), so none of them calls
 * a function pointer unless all were resolved and the handle is non-zero. The constructor settles
 * this once; nothing later reloads the library or replaces the handle.
 */
#include "dcc/LumikoLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool Resolve(void* module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(module, name));
    return function != nullptr;
}

}  // namespace

LumikoLibrary::LumikoLibrary(const std::filesystem::path& path)
{
    if (!path.is_absolute())
        return;
    // RTLD_NOW makes undefined functions fail here instead of at their first call, and RTLD_LOCAL
    // keeps the library's symbols out of later lookups.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
        return;
    // In this order, stopping at the first one missing.
    loaded_ = Resolve(module_, "Lumiko_Create", create_) && Resolve(module_, "Lumiko_Delete", delete_)
              && Resolve(module_, "Lumiko_Start", start_) && Resolve(module_, "Lumiko_IsRunning", isRunning_)
              && Resolve(module_, "Lumiko_IsConnected", isConnected_) && Resolve(module_, "Lumiko_IsFull", isFull_)
              && Resolve(module_, "Lumiko_Invite", invite_) && Resolve(module_, "Lumiko_Connect", connect_)
              && Resolve(module_, "Lumiko_GetPort", getPort_) && Resolve(module_, "Lumiko_Show", show_)
              && Resolve(module_, "Lumiko_SetNick", setNick_);
    if (loaded_)
        handle_ = create_();
}

LumikoLibrary::~LumikoLibrary()
{
    // The handle goes first because delete_ points into the module, which dlclose may unmap.
    if (handle_ != 0)
        delete_(handle_);
    if (module_)
        dlclose(module_);
}

bool LumikoLibrary::IsRunning() const
{
    return IsAvailable() && isRunning_(handle_) != 0;
}

bool LumikoLibrary::IsConnected() const
{
    return IsAvailable() && isConnected_(handle_) != 0;
}

bool LumikoLibrary::IsFull() const
{
    return IsAvailable() && isFull_(handle_) != 0;
}

int LumikoLibrary::GetPort() const
{
    return IsAvailable() ? getPort_(handle_) : -1;
}

bool LumikoLibrary::Invite(const std::string& address) const
{
    return IsAvailable() && invite_(handle_, address.c_str()) != 0;
}

bool LumikoLibrary::Connect(const std::string& address) const
{
    return IsAvailable() && connect_(handle_, address.c_str()) != 0;
}

void LumikoLibrary::Show() const
{
    if (IsAvailable())
        show_(handle_);
}

bool LumikoLibrary::Launch(const std::string& nick) const
{
    if (!IsAvailable())
        return false;
    if (isRunning_(handle_) == 0)
        start_(handle_);
    // Asked a second time because success is judged by the running state after start_; the nick is
    // set only on a running program.
    if (isRunning_(handle_) == 0)
        return false;
    setNick_(handle_, nick.c_str());
    return true;
}
