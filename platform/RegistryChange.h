// One change a registry transaction makes to the store's tree.
#pragma once

#include "platform/RegistryTree.h"

#include <string>

struct RegistryChange {
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteTree };
    Kind kind;
    std::string path;
    std::string name;
    RegistryValue value;
};

void ApplyChange(RegistryTree& tree, const RegistryChange& change);
