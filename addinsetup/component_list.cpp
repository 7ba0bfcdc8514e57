/*
 * Reads from the registry which component servers are present, which menu entries the components
 * offer and which dictionary the user chose. A server check follows the chain from ProgID to class
 * id to server path to file and stops at the first link that fails. The small readers leave their
 * output untouched on failure, so a caller must test the result or set a default itself.
 */
#include "addinsetup/component_list.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

constexpr std::size_t kNameBuffer = 260;
constexpr std::size_t kValueBuffer = 260;

// Data larger than bufferSize makes the query fail, so a long value counts as missing instead of
// being cut. The result ends at the first zero or at the stored size, whichever comes first, so
// data without a terminator is read whole. Variables in a REG_EXPAND_SZ value are not expanded.
bool ReadOpenString(HKEY key, const char* name, std::size_t bufferSize, std::string& value) {
    std::vector<char> buffer(bufferSize, '\0');
    DWORD size = static_cast<DWORD>(bufferSize);
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS) {
        return false;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    value.assign(buffer.data(), strnlen(buffer.data(), size));
    return true;
}

// The class's server path: LocalServer32, else InprocServer32.
bool ReadServerPath(const std::string& classId, bool inprocToo, std::string& path) {
    if (ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\LocalServer32", nullptr, kValueBuffer, path)) {
        return true;
    }
    return inprocToo &&
           ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\InprocServer32", nullptr, kValueBuffer, path);
}

}  // namespace

bool ReadBoundedString(HKEY root, const std::string& subKey, const char* name, std::size_t bufferSize,
                       std::string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool read = ReadOpenString(key, name, bufferSize, value);
    RegCloseKey(key);
    return read;
}

// Accepts a value of any type that holds at least four bytes, and uses the first four.
bool ReadNumber(HKEY key, const char* name, int& value) {
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size < 4) return false;
    std::vector<BYTE> data(size);
    if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
    std::memcpy(&value, data.data(), 4);
    return true;
}

// A directory counts as present too; an empty path never does.
bool PathExists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

int CComponentServer::Check(const std::string& progID) {
    progID_ = progID;
    // Cleared so that a repeated Check cannot keep the path of an earlier component. It stays
    // filled when only the file is missing.
    serverPath_.clear();
    std::string classId;
    HKEY key = nullptr;
    // An empty ProgID would name the CLSID root itself.
    if (progID.empty() ||
        RegOpenKeyExA(HKEY_CLASSES_ROOT, (progID + "\\CLSID").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        status_ = kNoClassKey;
        return 0;
    }
    const bool haveId = ReadOpenString(key, nullptr, kValueBuffer, classId);
    RegCloseKey(key);
    if (!haveId) {
        status_ = kNoClassId;
        return 0;
    }
    if (!ReadServerPath(classId, true, serverPath_)) {
        status_ = kNoServerPath;
        return 0;
    }
    // The path is tested as registered: quotes or arguments make it absent.
    if (!PathExists(serverPath_)) {
        status_ = kFileMissing;
        return 0;
    }
    status_ = kPresent;
    return 1;
}

// Component names are collected first, so the root key is open only while it is enumerated.
// entries_ is not cleared: a second call adds to what is already held, and the return value counts
// only what that call added.
int CComponentMenuExtArray::Read(const std::string& root) {
    HKEY rootKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, root.c_str(), 0, KEY_READ, &rootKey) != ERROR_SUCCESS) return 0;
    std::vector<std::string> components;
    for (DWORD index = 0;; ++index) {
        char name[kNameBuffer];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(rootKey, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        components.emplace_back(name, size);
    }
    RegCloseKey(rootKey);

    int added = 0;
    for (const std::string& component : components) {
        // Numbering must start at MenuExt0 and have no gap: with MenuExt0 and MenuExt2 present,
        // the loop ends at the missing MenuExt1. An entry that Check rejects does not end it; the
        // next number is tried.
        for (int n = 0;; ++n) {
            HKEY key = nullptr;
            const std::string path = root + "\\" + component + "\\MenuExt" + std::to_string(n);
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) break;
            auto entry = std::make_unique<CComponentMenuExt>();
            if (!ReadOpenString(key, "Text", kValueBuffer, entry->text)) entry->text.clear();
            if (!ReadOpenString(key, "Script", kValueBuffer, entry->script)) entry->script.clear();
            if (!ReadNumber(key, "Option", entry->option)) entry->option = 63;
            if (!ReadNumber(key, "Order", entry->order)) entry->order = 0;
            int isDefault = 0;
            entry->isDefault = ReadNumber(key, "Default", isDefault) && isDefault == 1 ? 1 : 0;
            RegCloseKey(key);
            if (!entry->Check(component)) continue;
            // The entry goes in after those of equal order, so ties keep their reading order. With
            // orders 10, 20, 20 held, a new 20 goes last and a new 15 goes between 10 and the
            // first 20.
            auto at = entries_.begin();
            while (at != entries_.end() && (*at)->order <= entry->order) ++at;
            entries_.insert(at, std::move(entry));
            ++added;
        }
    }
    return added;
}

// Unlike CComponentServer::Check, an in-process server does not count here, and the reason for a
// failure is not kept.
int IsLocalServerPresent(const std::string& progID) {
    if (progID.empty()) return 0;
    std::string classId;
    std::string path;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, kValueBuffer, classId)) return 0;
    if (!ReadServerPath(classId, false, path)) return 0;
    return PathExists(path) ? 1 : 0;
}

namespace {

// Gives the index of the first table row whose id and kind both match the stored pair. With rows
// (1, 0) and (1, 1) and a stored id 1 and kind 1 the result is 1. A missing key, a missing number
// or a pair that is not in the table gives -1.
int ReadChoice(const std::vector<DictionaryChoice>& table, const char* idName, const char* kindName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP\\SSDic", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return -1;
    }
    int id = 0;
    int kind = 0;
    const bool read = ReadNumber(key, idName, id) && ReadNumber(key, kindName, kind);
    RegCloseKey(key);
    if (!read) return -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].id == id && table[i].kind == kind) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int ReadEnglishChoice(const std::vector<DictionaryChoice>& table) { return ReadChoice(table, "EngDct", "EngType"); }

int ReadJapaneseChoice(const std::vector<DictionaryChoice>& table) { return ReadChoice(table, "JpnDct", "JpnType"); }

// A null progID becomes an empty string, which the other overload answers with 0.
int IsLocalServerPresent(const char16_t* progID) {
    return IsLocalServerPresent(progID ? ToNarrow(progID, CP_ACP) : std::string());
}

}  // namespace mv::addinsetup
