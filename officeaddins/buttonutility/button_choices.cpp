/*
 * Finds the component behind a panel button and stores the user's choice among several. The
 * candidates come from the installed component table, the pick from a registry value per host and
 * command; ButtonProgId brings both together and lets the pick win only while it is among the
 * candidates. Reading and storing apply the same host check, so an unusable name never becomes
 * part of a key path.
 */
#include "officeaddins/buttonutility/button_choices.h"

#include "examples/editor/component_table.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {
namespace {

// A host name becomes one key below the utility's: no separators, no
// empty name, nothing that walks elsewhere.
bool UsableHost(const std::string& host) {
    return !host.empty() && host.size() < 200 && host.find('\\') == std::string::npos && host != "." && host != "..";
}

std::string HostKey(const std::string& host) { return std::string(kButtonUtilityKey) + "\\" + host; }

}  // namespace

std::vector<ButtonCandidate> ButtonCandidates(std::int16_t command) {
    examples::ComponentTable table;
    examples::ReadComponentTable(table);
    std::vector<ButtonCandidate> candidates;
    for (const examples::ComponentEntry& entry : table.Group(static_cast<WORD>(command))) {
        bool seen = false;
        // A ProgID listed more than once keeps its first entry and that entry's caption.
        for (const ButtonCandidate& candidate : candidates) seen = seen || candidate.progId == entry.ProgID;
        if (!seen) candidates.push_back({entry.ProgID, entry.Text});
    }
    return candidates;
}

std::string PickedComponent(const std::string& host, std::int16_t command) {
    if (!UsableHost(host)) return {};
    HKEY key = nullptr;
    // A host without a key simply has no pick yet, so this is no error.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, HostKey(host).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    char buffer[260] = {};
    // One byte is held back for the NUL written below, because a registry string may be stored
    // without one. A value that does not fit makes the query fail and counts as no pick.
    DWORD type = 0, size = sizeof buffer - 1;
    const LONG status = RegQueryValueExA(key, std::to_string(command).c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    buffer[std::min<DWORD>(size, sizeof buffer - 1)] = '\0';
    return std::string(buffer);
}

bool PickComponent(const std::string& host, std::int16_t command, const std::string& progId) {
    // At most 258 characters plus the NUL make 259 bytes, just what PickedComponent can read back.
    if (!UsableHost(host) || progId.size() >= 259) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, HostKey(host).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::string name = std::to_string(command);
    LONG status = ERROR_SUCCESS;
    if (progId.empty()) {
        status = RegDeleteValueA(key, name.c_str());
        // Forgetting a pick that was never made is a success too.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
        status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.c_str()),
                                static_cast<DWORD>(progId.size() + 1));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string ButtonProgId(const std::string& host, std::int16_t command) {
    const std::vector<ButtonCandidate> candidates = ButtonCandidates(command);
    const std::string picked = PickedComponent(host, command);
    // A pick that is no longer installed is passed over but not deleted, so it counts again once
    // the component is back.
    for (const ButtonCandidate& candidate : candidates)
        if (!picked.empty() && candidate.progId == picked) return picked;
    return candidates.empty() ? std::string() : candidates.front().progId;
}

}  // namespace mv::officeaddins
