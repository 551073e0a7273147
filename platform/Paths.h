// Where Velko keeps its files. Read when used, never at static initialisation.
//   settings: $XDG_CONFIG_HOME/velko   (default ~/.config/velko)
//   data:     $XDG_DATA_HOME/velko     (default ~/.local/share/velko)
// VELKO_HOME replaces both.
#pragma once

#include <filesystem>
#include <string_view>

std::filesystem::path ConfigFolder();
std::filesystem::path DataFolder();

// Creates the folder and its missing parents, mode 0700; true when it exists.
bool EnsureFolder(const std::filesystem::path& folder);

// The folders under the data folder that the program writes into.
void EnsureDataFolders();

// A stored path text as a file path: "\" read as "/", a relative text taken
// inside the data folder, an absolute one as it stands.
std::filesystem::path ResolveDataPath(std::string_view text);
