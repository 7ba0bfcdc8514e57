#pragma once
// Path functions: the long (on-disk) spelling of a path, the directory of the
// running program, and the resolution of shortcuts, which are symbolic links
// here. Both "/" and "\" are accepted as separators.

#include <string>

#include "platform/win32/types.h"

namespace mv {

// The path with its last component replaced by the name the directory holds
// for it (the same spelling unless the file system folds case). Unchanged
// when the path is a lone separator, has no separator, or names nothing.
std::string GetLongPathComponent(const std::string& path);

// Every component in its on-disk spelling, built from the left; the first
// component is left as it is, later components that do not exist keep their spelling,
// and a final separator is dropped.
std::string GetLongPath(const std::string& path);

// The directory of the running executable, absolute, ending with "/".
std::string GetModuleDirectory();

// Links followed before a chain counts as a loop.
inline constexpr int kMaxShortcutLinks = 40;

// The path the shortcut points to, absolute (a relative target is taken from
// the shortcut's directory). Throws SymlinkException when the path is not a
// shortcut or cannot be read. The window is never used: resolving shows no
// user interface.
void ResolveShortcut(const char* shortcut, std::string& target, HWND window = nullptr);

// Makes the path absolute and follows shortcuts until the path is not one.
// A chain that comes back to a link already seen, or that is longer than
// kMaxShortcutLinks, throws FileException (ELOOP) with the looping path.
void ResolveShortcuts(const char* path, std::string& resolved, HWND window = nullptr);

}  // namespace mv
