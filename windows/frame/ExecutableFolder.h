// Where the running executable lies: the only folder read-only program
// files (the crash catcher, the update library) are looked for in.
#pragma once

#include <filesystem>

// The folder of /proc/self/exe, absolute; empty when it cannot be read.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableFolder();
