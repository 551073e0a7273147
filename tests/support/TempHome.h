// A temporary folder that is removed with the object.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    // Inside the given folder.
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A folder of the build tree for test files (made when missing): unlike
// the system temporary folder it has the checkout's file system, with its
// extended attributes and sparse files. The system one outside ctest.
std::string BuildTreeScratch();

// Points VELKO_HOME at a fresh temporary folder for its lifetime, restoring
// the previous value afterwards; store writes still waiting go into it first.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Called by the test mains: every test binary runs with its own VELKO_HOME.
void UseProcessTempHome();
