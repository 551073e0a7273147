// A virtual X display (Xvfb) for the tests that need a real display
// connection, on a display number the server picks itself.
#pragma once

#include <string>
#include <sys/types.h>

class VirtualDisplay {
public:
    // Starts Xvfb; Name() is empty when it could not start.
    VirtualDisplay();
    // Kill().
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }
    // Ends the server at once, as a crash or a dropped connection would.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string name_;
};
