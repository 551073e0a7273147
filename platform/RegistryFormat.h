// The store file's text form. No Qt here: the fuzz targets compile this file
// directly.
//
//   velko-registry 2
//   int Flags 63261                 values before the first key line: the root
//   key Software\ZubSoftware\Velko  every key, parents before children
//   str LogsDir Logs
//   bin Password 564c4b01a9...
//   end                             the last line: a file without it was cut
//
// Version 1 files, written before, have no end line and still load.
// One item a line, fields split at single spaces. Names, path parts and
// string values are escaped: every byte outside 0x21-0x7E, and "%", is
// written as "%" and two hex digits, so all 256 byte values survive and no
// field holds a space or a line end. Integers are unsigned decimal, binary
// data lower-case hex; an empty field is an empty text.
#pragma once

#include "platform/RegistryTree.h"

#include <optional>
#include <string>
#include <string_view>

std::string RegistryText(const RegistryTree& tree);

// The tree the text holds; nullopt when the text is not a store file of this
// version or the one before. An empty text is an empty store. Lines may end
// in CR LF.
std::optional<RegistryTree> ParseRegistryText(std::string_view text);

// Whether text is empty or begins as a store file does: what a commit cut
// short leaves in its temporary file.
bool CouldBeRegistryText(std::string_view text);
