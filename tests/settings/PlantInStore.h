// Values written straight into the store, as an earlier run left them.
#pragma once

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <string_view>

// Opens (making) one key, lets fill write into it, and commits.
template <typename Fill>
void Plant(std::string_view key, Fill fill)
{
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(key, true));
    fill(registry);
    ASSERT_TRUE(registry.Commit());
}
