/*
 * Keeps the suite's context-menu entries as three lists in memory and brings the browser's
 * registry key and the profile records in line with them. Loading fills offered_ from the
 * component list, reading fills registered_ from the keys whose text is offered, and building puts
 * the remaining offers in available_. Loading has to come first, because reading deletes keys of
 * ours whose text is not offered. The editing methods move items between registered_ and
 * available_ in memory alone; the changes reach the browser when the recorded keys are removed and
 * the list is written again, in that order.
 */
#include "addinsetup/ie_menu_ext_list.h"

#include <cstring>
#include <vector>

#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

constexpr int kMaxRecorded = 99;
constexpr std::size_t kBrowserValueBuffer = 256;

std::string MenuEntryName(int k) { return "Menu" + std::to_string(k); }

// Bytes outside a to z pass unchanged, so UTF-8 sequences are compared exactly and the locale has
// no influence.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool OpenBrowserKey(HKEY& key) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, kBrowserMenuExtKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS;
}

}  // namespace

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

int CIEMenuExtList::LoadComponentEntries() {
    offered_.clear();
    CComponentMenuExtArray array;
    array.Read();
    int position = 0;
    for (const auto& entry : array.entries()) {
        auto item = std::make_unique<CIEMenuExtItem>();
        item->text = entry->text;
        item->script = entry->script;
        // position counts from 0 in the order the components were read; order is the component's
        // own value, and RemoveFromRegistered sorts by it.
        item->position = position++;
        item->order = entry->order;
        item->option = entry->option;
        item->isDefault = entry->isDefault;
        offered_.push_back(std::move(item));
    }
    return 1;
}

// Needs offered_ to be filled: with an empty list, every key that parses as ours would be deleted
// as stale. A browser key that does not open counts as having no entries, so the result is still
// 1.
int CIEMenuExtList::ReadRegisteredEntries() {
    registered_.clear();
    HKEY key = nullptr;
    if (!OpenBrowserKey(key)) return 1;
    std::vector<std::string> stale;
    for (DWORD index = 0;; ++index) {
        char name[kBrowserValueBuffer];
        // RegEnumKeyExA overwrites size with the length of the name, so the full buffer size has
        // to be set again before each call.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::string keyName(name, size);
        char letter = 0;
        std::string text;
        // Only keys lettered the way this program writes them are ours.
        if (!ParseMenuKeyName(keyName, letter, text)) continue;
        if (IsComponentText(text) != 1) {
            // Only noted here and deleted after the loop: deleting a subkey during the enumeration
            // would shift the indexes and a neighbour could be skipped.
            stale.push_back(keyName);
            continue;
        }
        std::string script;
        if (!ReadBoundedString(key, keyName, nullptr, kBrowserValueBuffer, script)) {
            stale.push_back(keyName);
            continue;
        }
        auto item = std::make_unique<CIEMenuExtItem>();
        item->text = text;
        item->keyName = keyName;
        item->script = script;
        // The letter gives the place in the menu: 'A' or 'a' is 0, 'C' is 2.
        item->position = FoldAscii(letter) - 'A';
        item->isDefault = 0;
        // The number is the list size before the push, so the first key kept becomes Menu0.
        // RemoveRegisteredEntries finds the keys to delete through these records.
        WriteProfileString(kMenuProfileSection, MenuEntryName(static_cast<int>(registered_.size())), keyName);
        registered_.push_back(std::move(item));
    }
    for (const std::string& name : stale) RegDeleteKeyA(key, name.c_str());
    RegCloseKey(key);
    return 1;
}

int CIEMenuExtList::BuildAvailableList() {
    available_.clear();
    for (const auto& offered : offered_) {
        bool found = false;
        for (auto& registered : registered_) {
            if (EqualIgnoringCase(registered->text, offered->text)) {
                // The registered entry keeps the script and position found in the registry; these
                // three values are not read from there and come from the offer.
                registered->order = offered->order;
                registered->option = offered->option;
                registered->isDefault = offered->isDefault;
                found = true;
                break;
            }
        }
        // A copy, so that offered_ stays complete for IsComponentText and ResetToDefaults.
        if (!found) available_.push_back(std::make_unique<CIEMenuExtItem>(*offered));
    }
    return 1;
}

int CIEMenuExtList::ResetToDefaults() {
    registered_.clear();
    available_.clear();
    for (const auto& offered : offered_) {
        (offered->isDefault == 1 ? registered_ : available_).push_back(std::make_unique<CIEMenuExtItem>(*offered));
    }
    return 1;
}

int CIEMenuExtList::RemoveRegisteredEntries() {
    HKEY key = nullptr;
    if (!OpenBrowserKey(key)) return 1;
    for (int k = 0; k < kMaxRecorded; ++k) {
        const std::string name = GetProfileString(kMenuProfileSection, MenuEntryName(k));
        if (name.empty()) break;
        RegDeleteKeyA(key, name.c_str());
        // Blanking the record along with the key lets HasRegisteredEntries answer 0 once Menu0 is
        // gone.
        WriteProfileString(kMenuProfileSection, MenuEntryName(k), "");
    }
    RegCloseKey(key);
    return 1;
}

int CIEMenuExtList::WriteRegisteredEntries() {
    for (std::size_t i = 0; i < registered_.size(); ++i) {
        CIEMenuExtItem& item = *registered_[i];
        // The list index sets the position and, through it, the key name. An entry moved from
        // index 2 to 0 therefore gets another key name, which is why the old keys must be removed
        // before this runs.
        item.position = static_cast<int>(i);
        item.keyName = MenuKeyName(item.position, item.text);
        HKEY key = nullptr;
        const std::string path = std::string(kBrowserMenuExtKey) + "\\" + item.keyName;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            continue;
        }
        // The script is the key's unnamed value, the one ReadRegisteredEntries reads back; the
        // size includes the terminating null, as REG_SZ data does.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(item.script.c_str()),
                       static_cast<DWORD>(item.script.size() + 1));
        const DWORD contexts = static_cast<DWORD>(item.option);
        RegSetValueExA(key, "Contexts", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&contexts), 4);
        RegCloseKey(key);
        WriteProfileString(kMenuProfileSection, MenuEntryName(static_cast<int>(i)), item.keyName);
    }
    return 1;
}

void CIEMenuExtList::ResetBrowserEntries() {
    LoadComponentEntries();
    // Reading also records the keys it finds in the profile, so the removal below reaches them
    // even if they were not recorded before.
    ReadRegisteredEntries();
    BuildAvailableList();
    ResetToDefaults();
    RemoveRegisteredEntries();
    WriteRegisteredEntries();
}

int CIEMenuExtList::HasRegisteredEntries() const {
    return GetProfileString(kMenuProfileSection, MenuEntryName(0)).empty() ? 0 : 1;
}

int CIEMenuExtList::IsComponentText(const std::string& text) const {
    for (const auto& offered : offered_) {
        if (EqualIgnoringCase(offered->text, text)) return 1;
    }
    return 0;
}

// The pointer leads into the item itself, so it stays good when the item moves to the other list,
// but not after the lists are reloaded.
const std::string* CIEMenuExtList::RegisteredText(int i) const {
    return i >= 0 && i < RegisteredCount() ? &registered_[i]->text : nullptr;
}

const std::string* CIEMenuExtList::AvailableText(int i) const {
    return i >= 0 && i < AvailableCount() ? &available_[i]->text : nullptr;
}

int CIEMenuExtList::AddToRegistered(int i, int position) {
    if (i < 0 || i >= AvailableCount()) return -1;
    // Out-of-range positions are clamped, not refused: 5 in a list of two inserts at 2. The caller
    // gets the index really used.
    if (position < 0) position = 0;
    if (position > RegisteredCount()) position = RegisteredCount();
    auto item = std::move(available_[i]);
    available_.erase(available_.begin() + i);
    registered_.insert(registered_.begin() + position, std::move(item));
    return position;
}

int CIEMenuExtList::RemoveFromRegistered(int i) {
    if (i < 0 || i >= RegisteredCount()) return -1;
    auto item = std::move(registered_[i]);
    registered_.erase(registered_.begin() + i);
    // Goes behind the entries of equal or lower order: an item of order 3 put into 1, 3, 7 lands
    // at index 2.
    std::size_t at = 0;
    while (at < available_.size() && available_[at]->order <= item->order) ++at;
    available_.insert(available_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return static_cast<int>(at);
}

int CIEMenuExtList::MoveRegistered(int i, int up) {
    if (i < 0 || i >= RegisteredCount()) return 0;
    const int other = up == 1 ? i - 1 : i + 1;
    // The caller keeps the move inside the list; one that would leave it changes nothing.
    if (other < 0 || other >= RegisteredCount()) return 1;
    // Only the pointers change places; the items' position fields are renumbered when
    // WriteRegisteredEntries runs.
    std::swap(registered_[i], registered_[other]);
    return 1;
}

}  // namespace mv::addinsetup
