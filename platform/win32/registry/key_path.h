#pragma once
// Key paths inside the store. A path is the folded root name followed by the
// folded names of the keys below it, joined by backslashes (for example
// "hklm\software\merovance"); folding lowers ASCII letters only, so names
// match without regard to ASCII case while the stored names keep their case.

#include <string>
#include <string_view>
#include <vector>

namespace mv::registry {

std::string Fold(std::string_view name);

// The key names of a sub-key argument ("A\B\C"). Empty names (doubled or
// trailing backslashes) are skipped.
std::vector<std::string> SplitSubKey(std::string_view subKey);

std::string ChildPath(std::string_view parentPath, std::string_view childName);
std::string ParentPath(std::string_view path);

// True when path lies at or below ancestor.
bool IsAtOrBelow(std::string_view path, std::string_view ancestor);

}  // namespace mv::registry
