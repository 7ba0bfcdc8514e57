#pragma once
// The dictionary list of a preferences object: the values of "Dictionary_0",
// "Dictionary_1", ... up to the first empty or unset one.

#include <string>
#include <vector>

namespace mv {

class PrefsInterfaceWrapper;

class DictionaryListPrefs {
public:
    // Stops at the first empty or unset value and after any failing read;
    // an object without a preference interface gives an empty list.
    static std::vector<std::u16string> ReadDictionaryList(const PrefsInterfaceWrapper& preferences);
    // Stores every entry, then an empty value under the next number so that
    // a shorter list ends there. A failing write is thrown as its HRESULT.
    static void WriteDictionaryList(const PrefsInterfaceWrapper& preferences,
                                    const std::vector<std::u16string>& list);
    // The list as narrow ANSI texts.
    static std::vector<std::string> GetDictionaryListFromPreferences(const PrefsInterfaceWrapper& preferences);

    static std::u16string EntryName(std::size_t index);
};

}  // namespace mv
