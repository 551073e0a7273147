// What names one file, whatever the spelling of its path: device and inode
// of the file, or of its folder and its name while the file does not exist
// yet. Paths through linked folders or with "." and ".." segments give one
// key for one file.
#pragma once

#include <sys/types.h>

#include <string>

struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    // The name inside the folder while the file is missing; the lexically
    // normal path when the folder is missing too.
    std::string name;

    bool operator==(const FileKey&) const = default;
};

FileKey FileKeyOf(const std::string& path);
