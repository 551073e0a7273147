// The process's resident memory, read from /proc.
#pragma once

#include <fstream>
#include <string>

// Scans the status file key by key and converts the VmRSS figure from kB: 20480 gives 20.0, and 0
// means no such line.
inline double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        // Drops the rest of the line, so that the next word read is a key.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}
