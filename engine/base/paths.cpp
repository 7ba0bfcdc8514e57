/*
 * Finds on-disk spellings through directory listings and follows symbolic links to an absolute
 * path. GetLongPath extends its result by one component at a time and has GetLongPathComponent
 * correct it before the next is added, so each lookup runs in an already corrected directory.
 * ResolveShortcuts repeats ResolveShortcut until it reaches something that is not a link. Spelling
 * lookups fall back to the given text on failure, while link resolution throws.
 */
#include "engine/base/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/base/file_exceptions.h"
#include "platform/win32/errors.h"
#include "platform/win32/module.h"

namespace mv {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct CloseDirectory {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The name under which the directory lists the object that name reaches,
// preferring name itself; empty when nothing is found.
std::string OnDiskName(const std::string& directory, const std::string& name, const struct stat& target) {
    // An empty directory means the component lies directly under the root, as in "/usr".
    std::unique_ptr<DIR, CloseDirectory> dir(::opendir(directory.empty() ? "/" : directory.c_str()));
    if (!dir) return std::string();
    std::string found;
    while (dirent* entry = ::readdir(dir.get())) {
        // Names are matched by inode, which is independent of spelling. Hard links share an inode,
        // so an exact name wins over the first match found.
        if (entry->d_ino != target.st_ino) continue;
        if (name == entry->d_name) return name;
        if (found.empty()) found = entry->d_name;
    }
    return found;
}

// Errors without a case of their own become E_FAIL, among them the EINVAL that readlink reports
// for a path that is not a link.
HRESULT HResultFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
        return E_ACCESSDENIED;
    default:
        return E_FAIL;
    }
}

// Normalizing is purely textual: ".." is folded without looking at the disk, so the path need not
// exist. If no absolute path can be formed, the input comes back unchanged.
std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) return path;
    return full.lexically_normal().string();
}

}  // namespace

std::string GetLongPathComponent(const std::string& path) {
    if (path.size() == 1 && IsSeparator(path[0])) return path;
    std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return path;
    std::string name = path.substr(separator + 1);
    if (name.empty() || name == "." || name == "..") return path;
    struct stat target {};
    // lstat describes a link itself. With stat the inode would be that of its target, which the
    // directory does not list under the link's name.
    if (::lstat(path.c_str(), &target) != 0) return path;
    std::string onDisk = OnDiskName(path.substr(0, separator), name, target);
    if (onDisk.empty() || onDisk == ".") return path;
    return path.substr(0, separator + 1) + onDisk;
}

std::string GetLongPath(const std::string& path) {
    std::size_t end = path.find_first_of("/\\");
    if (end == std::string::npos) return path;
    std::string result = path.substr(0, end);
    // For "/usr/bin/" the result grows from "" to "/usr" to "/usr/bin", and the last separator
    // ends the loop.
    while (end < path.size()) {
        std::size_t start = end + 1;
        std::size_t next = path.find_first_of("/\\", start);
        if (next == std::string::npos) next = path.size();
        // A final separator is dropped.
        if (start == path.size()) break;
        result += path[end];
        result.append(path, start, next - start);
        result = GetLongPathComponent(result);
        end = next;
    }
    // The root itself keeps its separator.
    if (result.empty()) result = path.substr(0, 1);
    return result;
}

std::string GetModuleDirectory() {
    char name[4096] = {};
    DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    std::string full = FullPath(GetLongPath(std::string(name, length)));
    std::size_t separator = full.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : full.substr(0, separator + 1);
}

void ResolveShortcut(const char* shortcut, std::string& target, HWND /*window*/) {
    target.clear();
    std::string buffer(4096, '\0');
    ssize_t length = ::readlink(shortcut, buffer.data(), buffer.size());
    if (length < 0) throw SymlinkException(HResultFromErrno(errno), shortcut);
    // readlink cuts a long target short without an error, so a completely filled buffer counts as
    // a failure. The longest accepted target is 4095 bytes.
    if (static_cast<std::size_t>(length) >= buffer.size()) throw SymlinkException(E_FAIL, shortcut);
    buffer.resize(static_cast<std::size_t>(length));
    std::filesystem::path link(shortcut);
    std::filesystem::path pointed(buffer);
    // A link "/a/b/link" holding "../c" becomes "/a/b/../c" here and "/a/c" after normalizing.
    if (pointed.is_relative()) pointed = link.parent_path() / pointed;
    target = FullPath(pointed.string());
}

void ResolveShortcuts(const char* path, std::string& resolved, HWND window) {
    std::string current = FullPath(path);
    std::set<std::string> seen;
    for (;;) {
        struct stat status {};
        // A path that does not exist also ends the loop, so a dangling link resolves to its
        // missing target instead of throwing.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        // The link is recorded before it is followed, so the 41st distinct link throws. The output
        // string is still untouched at that point.
        if (!seen.insert(current).second || static_cast<int>(seen.size()) > kMaxShortcutLinks)
            throw FileException(current, ELOOP);
        // ResolveShortcut clears its output before it reads the shortcut, so current cannot serve
        // as both.
        std::string target;
        ResolveShortcut(current.c_str(), target, window);
        current = std::move(target);
    }
    resolved = std::move(current);
}

}  // namespace mv
