#pragma once
// The numbered "Dictionary_" preferences of an engine preferences object:
// read up to the first empty one, written with an empty terminator, and the
// user dictionaries among them.

#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::client {

class DictionaryListPrefs {
public:
    // Asks for ITranslationPreferences2 first, ITranslationPreferences only
    // when the newer is missing. A null object reads as an empty list.
    explicit DictionaryListPrefs(IDispatch* preferences);

    // The value, empty when the object has no such value (E_INVALIDARG) or
    // gives no text; other failures are thrown, E_NOINTERFACE without either
    // preferences interface.
    std::u16string GetPreference(const std::u16string& name) const;
    void SetPreference(const std::u16string& name, const std::u16string& value) const;

    // The values of prefix0, prefix1, ... up to the first empty one (or the
    // first failure).
    std::vector<std::u16string> ReadNumbered(const std::u16string& prefix) const;
    // Element i under prefix<i>, and an empty value under prefix<count>.
    void WriteNumbered(const std::u16string& prefix, const std::vector<std::u16string>& values) const;

    std::vector<std::u16string> ReadDictionaryList() const;
    std::vector<std::u16string> ReadUserDictionaryList() const;

    // The preferences object's own answer when it serves
    // ITranslationPreferences2 (a failure is thrown), else the extension
    // ".MVU" or ".DIC" in any letter case.
    bool IsUserDictionaryFileName(const std::u16string& name) const;

private:
    ComPtr<IDispatch> object_;
    ComPtr<ITranslationPreferences2> newer_;
    ComPtr<ITranslationPreferences> older_;
};

std::vector<std::u16string> GetDictionaryNames(IDispatch* preferences);
std::vector<std::u16string> GetUserDictionaryNames(IDispatch* preferences);

// The dictionary names of a preferences object with their positions in the
// list, for the translation window's dictionary commands.
struct DictionaryMenuList {
    explicit DictionaryMenuList(IDispatch* preferences);

    std::vector<std::u16string> names;
    std::vector<int> indices;
};

}  // namespace mv::client
