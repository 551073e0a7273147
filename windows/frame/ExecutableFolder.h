// Where the running executable lies, and where the read-only program files
// (the crash catcher, the update library, the video-chat library) are found.
#pragma once

#include <filesystem>
#include <string_view>

// The folder of /proc/self/exe, absolute; empty when it cannot be read.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableFolder();

// A program file beside the executable when it is there, else in the
// installed program-files folder <executable folder>/../lib/velko/ when it is
// there, else the path beside the executable (which then is absent).
std::filesystem::path FindProgramFile(std::string_view name);
