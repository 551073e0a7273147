#include "platform/RegistryChange.h"

void ApplyChange(RegistryTree& tree, const RegistryChange& change)
{
    switch (change.kind) {
    case RegistryChange::Kind::CreateKey:
        tree.CreateKey(change.path);
        break;
    case RegistryChange::Kind::SetValue:
        tree.SetValue(change.path, change.name, change.value);
        break;
    case RegistryChange::Kind::DeleteValue:
        tree.DeleteValue(change.path, change.name);
        break;
    case RegistryChange::Kind::DeleteTree:
        tree.DeleteTree(change.path);
        break;
    }
}
