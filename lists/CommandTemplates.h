// The command templates of aliases and double-click actions. Inserted texts
// are never scanned again. No Qt here: the fuzz targets compile this file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "%%" gives "%", "%s" the raw arguments, "%" and a digit run N word N of
// words (1-based; nothing when N is 0 or past the last word; a run too big
// for a signed 32-bit number counts as 1). "%" and any other byte vanish
// together, and so does a "%" at the end.
std::string ExpandAliasTemplate(std::string_view command, std::string_view raw, const std::vector<std::string>& words);

// "%%" gives "%" and "%s" the value; "%" and any other byte vanish together,
// and so does a "%" at the end. There are no numbered placeholders.
std::string ExpandDblClickTemplate(std::string_view command, std::string_view value);
