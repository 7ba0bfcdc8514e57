/*
 * Builds the editor's component table from the registry. ReadComponentTable lists the announced
 * ProgIDs, keeps those whose server file exists, and turns each of their Info keys into an entry
 * that Add files by group and order. The decoding works on plain bytes from a ValueSource, so it
 * does not depend on the registry itself. Values that are missing or do not fit leave an entry's
 * defaults in place, and a component without a server is left out without an error.
 */
#include "examples/editor/component_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/registry.h"

namespace mv::examples {

namespace {

// A registry key name has at most 255 characters, so it fits with its NUL.
constexpr DWORD kNameBuffer = 260;
constexpr DWORD kStringBuffer = 260;

// Asks for the size first and then for the bytes. A value that grows between the two calls no
// longer fits and counts as not readable.
bool QueryValue(HKEY key, const std::string& name, DWORD& type, std::vector<BYTE>& data) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    data.assign(size, 0);
    // An empty value is there all the same: true, with no bytes.
    if (size == 0) return true;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
    data.resize(size);
    return true;
}

// The default value of an HKCR key, as read into 260 bytes.
bool ReadClassesDefault(const std::string& subKey, std::string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    std::vector<BYTE> data;
    const bool read = QueryValue(key, "", type, data) && DecodeStringValue(data, text);
    RegCloseKey(key);
    return read;
}

bool FileExists(const std::string& path) {
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

}  // namespace

void ComponentTable::Add(ComponentEntry entry) {
    // Only the low 16 bits of GroupID choose the group, so 10 and 65546 land in the same one.
    auto& group = groups_[static_cast<WORD>(entry.GroupID)];
    // Looks for a greater Order, not an equal one, so that equals keep their reading order: a new
    // 2 among 1, 2, 5 goes between 2 and 5.
    const auto place = std::find_if(group.begin(), group.end(),
                                    [&](const ComponentEntry& other) { return other.Order > entry.Order; });
    group.insert(place, std::move(entry));
}

const std::vector<ComponentEntry>& ComponentTable::Group(WORD groupId) const {
    // One shared empty list, so that a reference can be returned for an unknown group without
    // adding that group to the map.
    static const std::vector<ComponentEntry> none;
    const auto found = groups_.find(groupId);
    return found == groups_.end() ? none : found->second;
}

// With 260 bytes the last may be the NUL, giving 259 characters; 259 bytes without a NUL pass too,
// but 261 bytes are refused even if a NUL comes early. On false, text is unchanged.
bool DecodeStringValue(const std::vector<BYTE>& data, std::string& text) {
    if (data.size() > kStringBuffer) return false;
    const auto end = std::find(data.begin(), data.end(), BYTE{0});
    // A text that fills the buffer has no room for its end.
    if (end == data.end() && data.size() == kStringBuffer) return false;
    text.assign(data.begin(), end);
    return true;
}

LONG DecodeNumberValue(const std::vector<BYTE>& data) {
    // Starts at zero so that a short value fills only the low bytes: on a little-endian machine
    // the two bytes 05 00 give 5.
    std::uint32_t number = 0;
    // An empty value has no bytes to copy (and no buffer at all).
    if (!data.empty()) std::memcpy(&number, data.data(), std::min<std::size_t>(data.size(), sizeof number));
    return static_cast<LONG>(number);
}

// The stored type is fetched but not looked at: a string "12" read as a number gives its bytes,
// 0x3231 or 12849, not 12.
ComponentEntry ReadComponentEntry(const ValueSource& values) {
    ComponentEntry entry;
    DWORD type = 0;
    std::vector<BYTE> data;
    auto text = [&](const char* name, std::string& field) {
        std::string read;
        if (values(name, type, data) && DecodeStringValue(data, read)) field = read;
    };
    auto number = [&](const char* name, LONG& field) {
        if (values(name, type, data)) field = DecodeNumberValue(data);
    };
    text("Command", entry.Command);
    text("Text", entry.Text);
    text("Help", entry.Help);
    number("GroupID", entry.GroupID);
    number("Order", entry.Order);
    number("IconNo", entry.IconNo);
    number("Option", entry.Option);
    number("ShortCut", entry.ShortCut);
    number("Accelerator", entry.Accelerator);
    number("Pickwell", entry.Pickwell);
    number("Panel", entry.Panel);
    number("Office", entry.Office);
    number("IE", entry.IE);
    number("Invisible", entry.Invisible);
    text("LongText", entry.LongText);
    return entry;
}

// Goes from the ProgID to its CLSID and from there to the server's path. serverPath is written
// only on success.
bool IsComServerPresent(const std::string& progId, std::string& serverPath) {
    if (progId.empty()) return false;
    std::string clsid;
    if (!ReadClassesDefault(progId + "\\CLSID", clsid)) return false;
    std::string path;
    // Once LocalServer32 can be read its path decides; if that file does not exist, InprocServer32
    // is not tried.
    if (!ReadClassesDefault("CLSID\\" + clsid + "\\LocalServer32", path) &&
        !ReadClassesDefault("CLSID\\" + clsid + "\\InprocServer32", path)) {
        return false;
    }
    if (!FileExists(path)) return false;
    serverPath = path;
    return true;
}

void ReadComponentTable(ComponentTable& table) {
    table.Clear();
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComponentListKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return;
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[kNameBuffer];
        // Goes in as the buffer's size and comes back as the name's length without the NUL, so it
        // must be set again for each key.
        DWORD size = kNameBuffer;
        if (RegEnumKeyExA(root, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    RegCloseKey(root);

    for (const std::string& progId : names) {
        std::string serverPath;
        if (!IsComServerPresent(progId, serverPath)) continue;
        // The Info keys must be numbered from 0 without a gap: with Info0, Info1 and Info3 the
        // reading stops after Info1.
        for (int n = 0;; ++n) {
            const std::string path = std::string(kComponentListKey) + "\\" + progId + "\\Info" + std::to_string(n);
            HKEY info = nullptr;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &info) != ERROR_SUCCESS) break;
            // The source reads through the open key, so the entry must be complete before the key
            // is closed.
            ComponentEntry entry = ReadComponentEntry(
                [info](const std::string& name, DWORD& type, std::vector<BYTE>& data) {
                    return QueryValue(info, name, type, data);
                });
            RegCloseKey(info);
            entry.ProgID = progId;
            entry.ServerPath = serverPath;
            table.Add(std::move(entry));
        }
    }
}

}  // namespace mv::examples
