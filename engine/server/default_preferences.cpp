/*
 * Fills a preferences object with the built-in defaults, one name and value at a time.
 * ApplyBuiltInDefaultPreferences numbers the dictionaries, closes the list with an empty entry and
 * then writes the option table, all through a PreferenceWriter that picks its interface once. A
 * failing write throws its HRESULT, and what was written before it stays.
 */
#include "engine/server/default_preferences.h"

#include "engine/server/engine_identity.h"
#include "engine/server/engine_tables_data.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace mv {

namespace {

class PreferenceWriter {
public:
    explicit PreferenceWriter(IDispatch* preferences) {
        if (!preferences) throw E_NOINTERFACE;
        newer_ = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
        if (!newer_) older_ = ComPtr<IDispatch>(preferences).As<ITranslationPreferences>();
        // From here on exactly one of the two pointers is set, which Write relies on.
        if (!newer_ && !older_) throw E_NOINTERFACE;
    }

    void Write(std::u16string_view name, std::u16string_view value) {
        Bstr n(name);
        Bstr v(value);
        const HRESULT result = newer_ ? newer_->put_Preference(n.Get(), v.Get()) : older_->SetPreference(n.Get(), v.Get());
        if (FAILED(result)) throw result;
    }

private:
    ComPtr<ITranslationPreferences2> newer_;
    ComPtr<ITranslationPreferences> older_;
};

}  // namespace

// Gives the same names as DictionaryListPrefs::EntryName, without zero padding; the two must agree
// for the list to be read back.
std::u16string DictionaryPreferenceName(std::size_t index) {
    std::u16string name = u"Dictionary_";
    for (char digit : std::to_string(index)) name += static_cast<char16_t>(digit);
    return name;
}

void ApplyBuiltInDefaultPreferences(IDispatch* preferences, const std::vector<std::u16string>& builtInDictionaries) {
    PreferenceWriter writer(preferences);
    const std::u16string builtin = u"builtin://";
    std::size_t index = 0;
    for (const std::u16string& dictionary : builtInDictionaries) {
        writer.Write(DictionaryPreferenceName(index++), builtin + dictionary);
    }
    writer.Write(DictionaryPreferenceName(index++), builtin + engine_line::kBuiltInSystemDictionary);
    // Ends the list for readers, even if the object held a longer one. With two built-in
    // dictionaries, the system one is Dictionary_2 and this is Dictionary_3.
    writer.Write(DictionaryPreferenceName(index), u"");
    for (int i = 0; i < engine_tables::kBuiltInOptionCount; ++i) {
        writer.Write(engine_tables::kBuiltInOptions[i].name, engine_tables::kBuiltInOptions[i].value);
    }
}

}  // namespace mv
