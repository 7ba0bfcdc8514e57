/*
 * Gives loaded ELF binaries Windows-style module handles and keeps the process's command line.
 * Each binary is identified by the base address dladdr reports, and a mutex-guarded table maps
 * that base to one ModuleObject, whose address is the handle. Lookups by name or address and
 * LoadLibraryA all go through ModuleFor, so they agree on the handle; the other calls turn a
 * handle back into its object with FindModule. The table's mutex is not recursive, so these
 * helpers must be called before a caller locks it. Command-line texts are stored in pairs, narrow
 * and wide, and the newest pair is the current one.
 */
#include "platform/win32/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/text.h"

// What an HMODULE points to: one per loaded binary, kept for the process's
// lifetime so that handles stay valid.
struct ModuleObject {
    // The dli_fbase of the binary, which is also its key in the table.
    const void* base;
    std::string path;
    void* library = nullptr;  // from dlopen, for symbols and FreeLibrary
    // LoadLibraryA calls not yet matched by FreeLibrary. It stays 0 for a module known only
    // through a lookup, and library is then null.
    int loads = 0;
};

namespace {

struct ModuleTable {
    std::mutex mutex;
    std::map<const void*, std::unique_ptr<ModuleObject>> modules;
};

ModuleTable& Modules() {
    // Never destroyed, so handles still resolve while static destructors run at exit.
    static auto* table = new ModuleTable;
    return *table;
}

const void* MainBase() {
    static const void* base = [] {
        Dl_info info{};
        // The kernel passes the address of the main program's headers in AT_PHDR. It lies inside
        // that binary, so dladdr yields the same base as for any other address there.
        const auto phdr = reinterpret_cast<const void*>(getauxval(AT_PHDR));
        return dladdr(phdr, &info) ? info.dli_fbase : nullptr;
    }();
    return base;
}

std::string MainPath() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. A failed call
    // gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Falls back to the path as given when it cannot be resolved, for instance because the file is
// gone.
std::string RealPath(const char* path) {
    if (!path) return {};
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

ModuleObject* ModuleFor(const void* base, const char* fileName) {
    auto& table = Modules();
    std::lock_guard guard(table.mutex);
    // Creates an empty slot for a base not seen before. Later calls with the same base return the
    // same object, which is what makes handles comparable.
    auto& slot = table.modules[base];
    if (!slot) {
        slot = std::make_unique<ModuleObject>();
        slot->base = base;
        slot->path = base == MainBase() ? MainPath() : RealPath(fileName);
    } else if (fileName && base != MainBase() && slot->loads == 0) {
        // A library unloaded behind our back may be followed by another at
        // the same address: the handle then stands for the new one.
        std::string path = RealPath(fileName);
        if (path != slot->path) slot->path = std::move(path);
    }
    return slot.get();
}

// Null stands for the main program. Other handles are compared with the table's objects and never
// dereferenced, so an unknown value simply gives null.
ModuleObject* FindModule(HMODULE module) {
    if (!module) return ModuleFor(MainBase(), nullptr);
    auto& table = Modules();
    std::lock_guard guard(table.mutex);
    for (auto& [base, object] : table.modules)
        if (object.get() == module) return object.get();
    return nullptr;
}

std::string Lower(std::string text) {
    _strlwr(text.data());
    return text;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file names a module name stands for.
std::vector<std::string> Candidates(const std::string& name) {
    // Works in lower case without the directory: "C:\\x\\Foo.DLL" gives foo.dll, foo.so and
    // libfoo.so. A name that still has a dot once .dll is removed, such as foo.so, stands only for
    // itself.
    std::string stem = Lower(BaseName(name));
    std::vector<std::string> names{stem};
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".dll") == 0) stem.resize(stem.size() - 4);
    if (stem.find('.') == std::string::npos) {
        names.push_back(stem + ".so");
        names.push_back("lib" + stem + ".so");
    }
    return names;
}

struct Search {
    std::vector<std::string> names;
    const void* found = nullptr;
    std::string path;
};

// Callback for dl_iterate_phdr: 0 continues with the next library, 1 stops at the match. Entries
// with an empty name, as the main program has, are skipped.
int VisitLibrary(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    const std::string file = Lower(BaseName(info->dlpi_name));
    bool match = false;
    for (const auto& name : search->names) match = match || file == name;
    if (!match) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
        Dl_info where{};
        // A segment's address is the load offset plus its p_vaddr. It goes through dladdr so that
        // the base found is the same key ModuleFor gets elsewhere.
        const auto* address = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        if (dladdr(address, &where)) {
            search->found = where.dli_fbase;
            search->path = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

template <class C>
DWORD CopyPath(const std::basic_string<C>& path, C* buffer, DWORD size) {
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equality counts as too long because the terminator needs room. With size 4 and the path
    // "/abc", the buffer gets "/ab" and a terminator and the result is 4; a result equal to size
    // thus tells the caller of truncation. Sizes are in characters, not bytes.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), (size - 1) * sizeof(C));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(C));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

// narrow and wide grow together under the mutex, so their last entries always belong to the same
// command line.
struct CommandLine {
    std::mutex mutex;
    // Earlier texts stay alive: callers may hold their pointers.
    std::vector<std::unique_ptr<std::string>> narrow;
    std::vector<std::unique_ptr<std::u16string>> wide;
};

CommandLine& Command() {
    static auto* command = new CommandLine;
    return *command;
}

std::string ProcessCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < raw.size()) {
        // Arguments in this file end with a zero byte, so "a\0b\0" gives a and b and the loop ends
        // with start at the size. Empty arguments are kept.
        const auto end = raw.find('\0', start);
        arguments.push_back(raw.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The pointers refer to strings inside arguments, so they are gathered only once that vector
    // has stopped growing.
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    return mv::QuoteCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

namespace mv {

// Works for an address anywhere inside a loaded binary; null when dladdr finds none.
HMODULE ModuleFromAddress(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return nullptr;
    return ModuleFor(info.dli_fbase, info.dli_fname);
}

std::string ModuleFileName(HMODULE module) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A length equal to the buffer size means a cut-off path, which is returned as empty rather
    // than as a wrong name.
    return std::string(path, length < sizeof path ? length : 0);
}

std::string QuoteCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument(argv[i] ? argv[i] : "");
        if (i > 0) line += ' ';
        // An empty argument must be quoted, or it would vanish between two spaces.
        const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos;
        if (!quote) {
            line += argument;
            continue;
        }
        line += '"';
        // Counts the run of backslashes not yet written, as their number in the output depends on
        // what follows. Before an ordinary character they are written unchanged; in a\"b the one
        // before the quote becomes three, giving a\\\"b inside the outer quotes.
        std::size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

// Adds a new pair and makes it current; pointers returned earlier go on showing the older text.
void SetCommandLine(int argc, const char* const* argv) {
    auto& command = Command();
    std::lock_guard guard(command.mutex);
    command.narrow.push_back(std::make_unique<std::string>(QuoteCommandLine(argc, argv)));
    command.wide.push_back(std::make_unique<std::u16string>(ToWide(*command.narrow.back(), CP_UTF8)));
}

}  // namespace mv

// Finds only what is already loaded and leaves the load count alone, so the result needs no
// FreeLibrary.
HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return FindModule(nullptr);
    Search search;
    search.names = Candidates(name);
    dl_iterate_phdr(VisitLibrary, &search);
    if (!search.found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ModuleFor(search.found, search.path.c_str());
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) return GetModuleHandleA(nullptr);
    return GetModuleHandleA(mv::ToNarrow(std::u16string_view(name, mv::WideLength(name)), CP_UTF8).c_str());
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    ModuleObject* object = FindModule(module);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyPath(object->path, buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    ModuleObject* object = FindModule(module);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyPath(mv::ToWide(object->path, CP_UTF8), buffer, size);
}

HMODULE LoadLibraryA(LPCSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    link_map* map = nullptr;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        ::dlclose(library);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Dl_info info{};
    // The dynamic section lies inside the library, so its address leads dladdr to the base that
    // serves as the key.
    if (!dladdr(map->l_ld, &info)) {
        ::dlclose(library);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Must come before the lock below, since ModuleFor takes the same mutex.
    ModuleObject* object = ModuleFor(info.dli_fbase, map->l_name);
    std::lock_guard guard(Modules().mutex);
    if (object->library) ::dlclose(library);  // one dlopen reference per module is enough
    else object->library = library;
    // Two loads leave loads at 2 but only one dlopen reference. The first FreeLibrary lowers it to
    // 1, and the second reaches 0 and closes the library.
    ++object->loads;
    return object;
}

HMODULE LoadLibraryW(LPCWSTR path) {
    if (!path) return LoadLibraryA(nullptr);
    return LoadLibraryA(mv::ToNarrow(std::u16string_view(path, mv::WideLength(path)), CP_UTF8).c_str());
}

BOOL FreeLibrary(HMODULE module) {
    ModuleObject* object = FindModule(module);
    std::lock_guard guard(Modules().mutex);
    // A module that was never loaded through LoadLibraryA, the main program for example, has no
    // loads to give back and is refused.
    if (!object || object->loads == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--object->loads == 0) {
        ::dlclose(object->library);
        // The object itself stays in the table, so the handle remains known and a later load at
        // the same base reuses it.
        object->library = nullptr;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    ModuleObject* object = FindModule(module);
    if (!object || !name) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* library = nullptr;
    {
        std::lock_guard guard(Modules().mutex);
        library = object->library;
    }
    const bool own = library == nullptr;
    // Modules not loaded through LoadLibraryA have no stored library. RTLD_NOLOAD opens them only
    // if they are still in memory, and a null name means the main program. The reference is
    // dropped again after the lookup.
    if (own) library = ::dlopen(object->base == MainBase() ? nullptr : object->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    void* symbol = library ? ::dlsym(library, name) : nullptr;
    if (own && library) ::dlclose(library);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

LPSTR GetCommandLineA() {
    auto& command = Command();
    std::lock_guard guard(command.mutex);
    // Reads the process's own arguments only if SetCommandLine has not supplied a text yet; from
    // then on the stored one is returned.
    if (command.narrow.empty()) {
        command.narrow.push_back(std::make_unique<std::string>(ProcessCommandLine()));
        command.wide.push_back(std::make_unique<std::u16string>(mv::ToWide(*command.narrow.back(), CP_UTF8)));
    }
    return command.narrow.back()->data();
}

LPWSTR GetCommandLineW() {
    // Called for its side effect: it makes sure a pair exists, so back() is valid. It releases the
    // mutex before it is taken again here.
    GetCommandLineA();
    auto& command = Command();
    std::lock_guard guard(command.mutex);
    return command.wide.back()->data();
}
