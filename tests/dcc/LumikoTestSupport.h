// The test-built stand-in of the video-chat library: its path, its result
// setter and call log, reached through the same loaded module the bridge uses.
#pragma once

#include <dlfcn.h>

#include <string>

class LumikoStandIn {
public:
    LumikoStandIn() : module_(dlopen(LUMIKO_STANDIN, RTLD_NOW | RTLD_LOCAL))
    {
        if (module_) {
            reset_ = reinterpret_cast<void (*)()>(dlsym(module_, "LumikoStandIn_Reset"));
            set_ = reinterpret_cast<void (*)(const char*, int)>(dlsym(module_, "LumikoStandIn_Set"));
            log_ = reinterpret_cast<const char* (*)()>(dlsym(module_, "LumikoStandIn_Log"));
            reset_();
        }
    }
    ~LumikoStandIn()
    {
        if (module_)
            dlclose(module_);
    }
    LumikoStandIn(const LumikoStandIn&) = delete;
    LumikoStandIn& operator=(const LumikoStandIn&) = delete;

    static const char* Path() { return LUMIKO_STANDIN; }
    bool Loaded() const { return module_ && reset_ && set_ && log_; }
    void Set(const char* entry, int value) { set_(entry, value); }
    // "<handle> <entry>[ <text>]" lines.
    std::string Log() const { return log_(); }
    bool Logged(const std::string& line) const { return ("\n" + Log()).find("\n" + line + "\n") != std::string::npos; }

private:
    void* module_;
    void (*reset_)() = nullptr;
    void (*set_)(const char*, int) = nullptr;
    const char* (*log_)() = nullptr;
};
