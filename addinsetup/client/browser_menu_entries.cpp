/*
 * Builds and parses the key names of the context-menu entries and reads the stored entries back.
 * Reading walks the subkeys, drops those whose name does not parse, fills in script and option
 * bits, derives the page from the script and sorts by letter. Names arrive as UTF-8 but are
 * checked by byte position in code page 932, so a name that cannot be converted is not recognized.
 */
#include "addinsetup/client/browser_menu_entries.h"

#include <algorithm>
#include <cctype>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

// position must be 0 to 25 to give a capital letter: 2 gives C, 26 would already give "[".
std::string MenuKeyName(int position, const std::string& text) {
    return std::string(kMenuBrand) + "(&" + static_cast<char>('A' + position) + ") " + text;
}

bool ParseMenuKeyName(const std::string& utf8Name, char& letter, std::string& text) {
    std::u16string wide;
    std::string name;
    std::string brand;
    if (!mv::TryToWide(utf8Name, CP_UTF8, wide) || !mv::TryToNarrow(wide, 932, name)) return false;
    mv::TryToNarrow(mv::ToWide(kMenuBrand, CP_UTF8), 932, brand);
    // Brand, "(&", a letter, ") ": the text starts at byte 17.
    if (name.size() < kMenuBrandBytes + 5 || name.compare(0, kMenuBrandBytes, brand) != 0) return false;
    // The size test guarantees at least 17 bytes, so reading bytes 12 to 16 stays inside the name.
    const char c = name[kMenuBrandBytes + 2];
    if (name[kMenuBrandBytes] != '(' || name[kMenuBrandBytes + 1] != '&' || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ||
        name[kMenuBrandBytes + 3] != ')' || name[kMenuBrandBytes + 4] != ' ') {
        return false;
    }
    std::u16string wideText;
    if (!mv::TryToWide(name.substr(kMenuBrandBytes + 5), 932, wideText)) return false;
    letter = c;
    text = mv::ToNarrow(wideText, CP_UTF8);
    return true;
}

namespace {

int PageOfScript(const std::string& script) {
    std::size_t start = script.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(script[start - 1]))) --start;
    if (start == script.size() || start == 0 || script[start - 1] != '/' || script.size() - start > 6) return 0;
    return std::stoi(script.substr(start));
}

// The entry key's default value and its "Contexts".
void ReadEntryValues(HKEY parent, BrowserMenuEntry& entry) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, entry.keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    char script[1024] = {};
    // One byte is held back, so script data over 1023 bytes fails the query and the script stays
    // empty.
    DWORD type = 0, size = sizeof script - 1;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(script), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        entry.script.assign(script, size > 0 && script[size - 1] == '\0' ? size - 1 : size);
    }
    DWORD contexts = 0;
    size = sizeof contexts;
    if (RegQueryValueExA(key, "Contexts", nullptr, &type, reinterpret_cast<BYTE*>(&contexts), &size) == ERROR_SUCCESS &&
        type == REG_DWORD) {
        entry.contexts = contexts;
    }
    RegCloseKey(key);
}

}  // namespace

std::optional<std::vector<BrowserMenuEntry>> ReadBrowserMenuEntries() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBrowserMenuExtKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BrowserMenuEntry> entries;
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        BrowserMenuEntry entry;
        entry.keyName.assign(name, size);
        std::string text;
        if (!ParseMenuKeyName(entry.keyName, entry.letter, text)) continue;
        // Folding case here makes b sort before C; the stable sort then keeps entries that share a
        // letter in the order the registry listed them.
        entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry.letter)));
        ReadEntryValues(key, entry);
        entry.page = PageOfScript(entry.script);
        entries.push_back(std::move(entry));
    }
    RegCloseKey(key);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BrowserMenuEntry& a, const BrowserMenuEntry& b) { return a.letter < b.letter; });
    return entries;
}

}  // namespace mv::addinsetup
