// The program's own options, read before the hand-over to the crash catcher
// and before any window system is needed: --help and --version are answered
// here and an unknown option is refused. Qt's own options (-platform, -style
// and the like) and any further arguments are left to the rest of start-up.
#pragma once

#include <optional>

// The exit code when the command line was answered here: 0 after the usage
// or the version, 2 after an unknown option or a missing value (the usage
// then goes to standard error). None when the program is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv);
