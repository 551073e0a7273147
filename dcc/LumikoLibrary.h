// The video-chat program's interface library, loaded at run time from an
// absolute path. Usable only when the file loads, all eleven entry points
// resolve and Lumiko_Create gives a handle; otherwise every call answers
// false (the port -1).
#pragma once

#include "dcc/LumikoApi.h"

#include <filesystem>
#include <string>

class LumikoLibrary {
public:
    explicit LumikoLibrary(const std::filesystem::path& path);
    // Deletes the handle, then closes the file (also when it lacked entry points).
    ~LumikoLibrary();
    LumikoLibrary(const LumikoLibrary&) = delete;
    LumikoLibrary& operator=(const LumikoLibrary&) = delete;

    bool IsAvailable() const { return loaded_ && handle_ != 0; }

    bool IsRunning() const;
    bool IsConnected() const;
    bool IsFull() const;
    int GetPort() const;
    bool Invite(const std::string& address) const;
    bool Connect(const std::string& address) const;
    void Show() const;
    // Starts the program when it is not running, then gives it the nick
    // when it runs; whether it runs.
    bool Launch(const std::string& nick) const;

private:
    void* module_ = nullptr;
    bool loaded_ = false;
    LumikoHandle handle_ = 0;
    Lumiko_CreateFunc create_ = nullptr;
    Lumiko_DeleteFunc delete_ = nullptr;
    Lumiko_StartFunc start_ = nullptr;
    Lumiko_IsRunningFunc isRunning_ = nullptr;
    Lumiko_IsConnectedFunc isConnected_ = nullptr;
    Lumiko_IsFullFunc isFull_ = nullptr;
    Lumiko_InviteFunc invite_ = nullptr;
    Lumiko_ConnectFunc connect_ = nullptr;
    Lumiko_GetPortFunc getPort_ = nullptr;
    Lumiko_ShowFunc show_ = nullptr;
    Lumiko_SetNickFunc setNick_ = nullptr;
};
