/*
 * Handles key paths as plain strings: folding names, splitting sub-key arguments, joining, and
 * finding parents and ancestors.
 */
#include "platform/win32/registry/key_path.h"

namespace mv::registry {

std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::vector<std::string> SplitSubKey(std::string_view subKey) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // After the last name end equals the size, so start becomes size + 1 and the loop ends.
    while (start <= subKey.size()) {
        std::size_t end = subKey.find('\\', start);
        if (end == std::string_view::npos) end = subKey.size();
        if (end > start) names.emplace_back(subKey.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string ChildPath(std::string_view parentPath, std::string_view childName) {
    std::string path(parentPath);
    path += '\\';
    path += Fold(childName);
    return path;
}

std::string ParentPath(std::string_view path) {
    const auto slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool IsAtOrBelow(std::string_view path, std::string_view ancestor) {
    if (path.size() < ancestor.size() || path.substr(0, ancestor.size()) != ancestor) return false;
    // A common prefix is not enough: "hklm\software" starts with "hklm\soft" but is not below it,
    // so the next character must be a backslash.
    return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

}  // namespace mv::registry
