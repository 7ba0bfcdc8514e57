/*
 * Builds the list of dictionaries and groups from the machine's registry and keeps the user's
 * English and Japanese choices in the current user's hive. ReadDictionaryTable gathers both kinds
 * through ReadKind and then sorts them. Choices pass in and out as indexes into that sorted table
 * but are stored as an id and a kind, so an index is valid only for the table it was read from.
 */
#include "addinsetup/window/dictionary_table.h"

#include <cstring>
#include <utility>

#include "addinsetup/component_list.h"
#include "addinsetup/window/window_tables.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

bool ReadId(HKEY key, const char* name, DWORD& id) {
    BYTE data[4];
    DWORD size = sizeof data;
    DWORD type = 0;
    // A value longer than four bytes makes the query fail, and the size test rejects a shorter
    // one. The type is not compared.
    if (RegQueryValueExA(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || size != sizeof data) return false;
    std::memcpy(&id, data, sizeof id);
    return true;
}

// The name without the NULs that end it; false when missing or longer than 80 bytes.
bool ReadName(HKEY key, const char* name, std::string& text) {
    char data[kMaxDictionaryName + 1] = {};
    // The limit counts a stored terminator: 79 characters and a NUL fit, 80 and a NUL do not. The
    // query sets size to the bytes read, which bounds strnlen when no NUL was stored.
    DWORD size = kMaxDictionaryName;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
        return false;
    }
    text.assign(data, strnlen(data, size));
    return true;
}

void ReadKind(const char* root, const char* idName, const char* textName, int kind, DictionaryTable& table) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        char subName[261];
        // The enumeration overwrites subSize with the length of the name found, so it must be
        // reset to the full buffer on each pass.
        DWORD subSize = sizeof subName;
        if (RegEnumKeyExA(key, index, subName, &subSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (table.entries.size() >= kMaxDictionaryEntries) continue;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, subName, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        DictionaryEntry entry;
        entry.kind = kind;
        // An entry needs its id and a name that is not empty; otherwise the subkey is skipped and
        // the enumeration goes on.
        if (ReadId(sub, idName, entry.id) && ReadName(sub, textName, entry.name) && !entry.name.empty()) {
            table.entries.push_back(std::move(entry));
        }
        RegCloseKey(sub);
    }
    RegCloseKey(key);
}

int ReadChoice(const DictionaryTable& table, bool english) {
    std::vector<DictionaryChoice> choices;
    for (const DictionaryEntry& entry : table.entries) {
        // The choices keep the table's order, so the position found among them is also the index
        // in the table. An id with the top bit set becomes a negative int.
        choices.push_back({static_cast<int>(entry.id), entry.kind});
    }
    return english ? addinsetup::ReadEnglishChoice(choices) : addinsetup::ReadJapaneseChoice(choices);
}

void WriteChoice(const DictionaryTable& table, int index, const char* idName, const char* kindName) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSSDicChoiceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // An index at or past the end of the table clears the stored choice just as a negative one
    // does.
    if (index < 0 || static_cast<std::size_t>(index) >= table.entries.size()) {
        RegDeleteValueA(key, idName);
        RegDeleteValueA(key, kindName);
    } else {
        const DictionaryEntry& entry = table.entries[static_cast<std::size_t>(index)];
        const DWORD id = entry.id;
        const DWORD kind = static_cast<DWORD>(entry.kind);
        // When the id cannot be written, the kind is left alone too, so the old pair stays
        // together.
        if (RegSetValueExA(key, idName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id) ==
            ERROR_SUCCESS) {
            RegSetValueExA(key, kindName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kind), sizeof kind);
        }
    }
    RegCloseKey(key);
}

}  // namespace

void ReadDictionaryTable(DictionaryTable& table) {
    table.entries.clear();
    ReadKind(kSSDictionaryKey, "DicID", "DicName", kDictionaryKind, table);
    ReadKind(kSSGroupKey, "GroupID", "GroupName", kGroupKind, table);
    OrderDictionaryTable(table);
}

void OrderDictionaryTable(DictionaryTable& table) {
    auto& e = table.entries;
    for (std::size_t i = 0; i + 1 < e.size(); ++i) {
        for (std::size_t j = i + 1; j < e.size(); ++j) {
            const bool sameKind = e[i].kind == e[j].kind;
            // The >= also swaps equal entries, which is what reverses ties: a, b, c becomes b, a,
            // c, then c, a, b and finally c, b, a. A plain > would change the order of the list.
            if ((sameKind && (e[i].id & 0x80000000u) >= (e[j].id & 0x80000000u)) ||
                (!sameKind && e[i].kind == kGroupKind)) {
                std::swap(e[i], e[j]);
            }
        }
    }
}

std::string DictionaryEntryText(const DictionaryEntry& entry) {
    return entry.kind == kGroupKind ? entry.name + WindowString(22203) : entry.name;
}

std::string DictionaryMenuText(const DictionaryEntry& entry, int k) {
    // k counts from 0: 0 gives '1', 8 gives '9' and 9 gives 'A'.
    const char key = k < 9 ? static_cast<char>('1' + k) : static_cast<char>('A' + (k - 9));
    return DictionaryEntryText(entry) + "(&" + key + ")";
}

int ReadEnglishChoice(const DictionaryTable& table) { return ReadChoice(table, true); }
int ReadJapaneseChoice(const DictionaryTable& table) { return ReadChoice(table, false); }
void WriteEnglishChoice(const DictionaryTable& table, int index) { WriteChoice(table, index, "EngDct", "EngType"); }
void WriteJapaneseChoice(const DictionaryTable& table, int index) { WriteChoice(table, index, "JpnDct", "JpnType"); }

}  // namespace mv::addinsetup
