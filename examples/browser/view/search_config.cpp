/*
 * Reads and writes the phrase search's settings as values of one registry section. Reading opens
 * the section and lets a null key run through to the defaults, while writing creates it and gives
 * up silently if that fails. Each function opens and closes its own key, so no state is held
 * between calls. The history is a row of numbered entries, and loading and saving share one naming
 * function so that they agree on the names.
 */
#include "examples/browser/view/search_config.h"

#include <cstdio>

#include "examples/browser/browser_settings.h"
#include "platform/win32/registry.h"

namespace mv::examples {

namespace {

constexpr char kSection[] = "SearchConfig";
constexpr std::size_t kHistoryBuffer = 4096;

DWORD ReadDword(HKEY key, const char* name, DWORD fallback) {
    if (!key) return fallback;
    DWORD type = 0, value = 0, size = sizeof value;
    // The size is checked as well as the type, so a value that does not fill a DWORD also gives
    // the fallback.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return fallback;
    return value;
}

void WriteDword(HKEY key, const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The index is padded to at least two digits: 0 gives "SrchWord00", 31 gives "SrchWord31" and 100
// gives "SrchWord100".
std::string EntryName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "SrchWord%02zu", index);
    return name;
}

}  // namespace

SearchConditions ReadSearchConditions() {
    HKEY key = OpenSettingsKey(kSection);
    const SearchConditions defaults;
    SearchConditions conditions{ReadDword(key, "Target", defaults.target), ReadDword(key, "Content", defaults.content),
                                ReadDword(key, "Title", defaults.title), ReadDword(key, "Memo", defaults.memo),
                                ReadDword(key, "Char", defaults.matchCase)};
    if (key) RegCloseKey(key);
    return conditions;
}

void WriteSearchConditions(const SearchConditions& conditions) {
    HKEY key = CreateSettingsKey(kSection);
    if (!key) return;
    WriteDword(key, "Target", conditions.target);
    WriteDword(key, "Content", conditions.content);
    WriteDword(key, "Title", conditions.title);
    WriteDword(key, "Memo", conditions.memo);
    WriteDword(key, "Char", conditions.matchCase);
    RegCloseKey(key);
}

std::vector<std::string> LoadSearchHistory(DWORD& maximum) {
    HKEY key = OpenSettingsKey(kSection);
    maximum = ReadDword(key, "SrchWord", kDefaultHistoryLength);
    std::vector<std::string> history;
    // Signed on purpose of the loop: a stored maximum above 0x7FFFFFFF turns negative and no entry
    // is read.
    const auto limit = static_cast<LONG>(maximum);
    for (LONG i = 0; key && i < limit; ++i) {
        char text[kHistoryBuffer] = {};
        // One byte less than the zeroed buffer is offered, so the text ends with a null even if
        // the stored value has none. An entry longer than 4095 bytes fails to read and ends the
        // history there.
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueExA(key, EntryName(static_cast<std::size_t>(i)).c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
            type != REG_SZ || text[0] == '\0')
            break;
        history.emplace_back(text);
    }
    if (key) RegCloseKey(key);
    return history;
}

void SaveSearchHistory(const std::vector<std::string>& history) {
    HKEY key = CreateSettingsKey(kSection);
    if (!key) return;
    for (std::size_t i = 0; i < history.size(); ++i)
        RegSetValueExA(key, EntryName(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(history[i].c_str()),
                       static_cast<DWORD>(history[i].size() + 1));
    RegCloseKey(key);
}

}  // namespace mv::examples
