/*
 * Reads and writes the numbered dictionary entries of a preferences object. The list has no stored
 * length: reading counts up from 0 until an entry is empty or fails, and writing puts an empty
 * entry after the last one.
 */
#include "engine/server/dictionary_list_prefs.h"

#include <cstdio>

#include "engine/server/prefs_interface_wrapper.h"
#include "platform/win32/codepage.h"

namespace mv {

std::u16string DictionaryListPrefs::EntryName(std::size_t index) {
    // The prefix takes 11 characters and an int at most 11 more, so 32 is enough.
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "Dictionary_", static_cast<int>(index));
    return ToWide(name);
}

std::vector<std::u16string> DictionaryListPrefs::ReadDictionaryList(const PrefsInterfaceWrapper& preferences) {
    std::vector<std::u16string> list;
    try {
        for (std::size_t i = 0;; ++i) {
            std::u16string entry = preferences.GetPreferenceOrThrow(EntryName(i));
            // A gap hides what follows: with entries 0, 1 and 3 set, only 0 and 1 are returned.
            if (entry.empty()) break;
            list.push_back(std::move(entry));
        }
    } catch (...) {
        // An unset value ends the list like any failing read.
    }
    return list;
}

void DictionaryListPrefs::WriteDictionaryList(const PrefsInterfaceWrapper& preferences,
                                              const std::vector<std::u16string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) preferences.SetPreference(EntryName(i), list[i]);
    // Older entries with higher numbers remain stored, but reading stops before them.
    preferences.SetPreference(EntryName(list.size()), u"");
}

std::vector<std::string> DictionaryListPrefs::GetDictionaryListFromPreferences(const PrefsInterfaceWrapper& preferences) {
    std::vector<std::string> list;
    for (const std::u16string& entry : ReadDictionaryList(preferences)) list.push_back(ToNarrow(entry, CP_ACP));
    return list;
}

}  // namespace mv
