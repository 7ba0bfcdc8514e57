#pragma once
// The TransDictResults XML that the helper's look-up returns (readers: the
// web proxy's pages and the translation bar), the classification of the
// dictionary each result came from, and the helper's view of the
// dictionary list of an engine preferences object.
//
// Every text goes into the document escaped, so an XML parser gives the
// readers back exactly the engine's texts.

#include <string>
#include <string_view>
#include <vector>

#include "helper/lookup_entry.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::helper {

// What kind of dictionary a name denotes.
class DictionaryKinds {
public:
    virtual bool IsSystemDictionary(const std::u16string& name) const = 0;
    virtual bool IsTechnicalDictionary(const std::u16string& name) const = 0;
    virtual bool IsUserDictionary(const std::u16string& name) const = 0;

protected:
    ~DictionaryKinds() = default;
};

// The dictionary list of an engine preferences object, through
// ITranslationPreferences2 or else ITranslationPreferences. Failures are
// thrown as HRESULTs (E_NOINTERFACE when the object serves neither).
class PreferencesDictionaryList final : public DictionaryKinds {
public:
    explicit PreferencesDictionaryList(IDispatch* preferences);

    // Empty when the value is not set (E_INVALIDARG) or empty.
    std::u16string Preference(const std::u16string& name) const;
    // "Dictionary_0", "Dictionary_1", ... up to the first empty value; a
    // failure ends the list with what was read.
    std::vector<std::u16string> DictionaryNames() const;

    // With ITranslationPreferences2 the object decides; otherwise the
    // name's extension, in any case: ".SD" system, ".TD" technical, ".DIC"
    // or ".MVU" user.
    bool IsSystemDictionary(const std::u16string& name) const override;
    bool IsTechnicalDictionary(const std::u16string& name) const override;
    bool IsUserDictionary(const std::u16string& name) const override;

private:
    using Question = HRESULT (ITranslationPreferences2::*)(BSTR, LONG*);
    bool Ask(Question question, const std::u16string& name) const;

    ComPtr<ITranslationPreferences2> newer_;
    ComPtr<ITranslationPreferences> older_;
};

bool IsBuiltinDictionaryName(std::u16string_view name);  // begins with "builtin://"
bool IsFileDictionaryName(std::u16string_view name);     // begins with "file:///"
std::u16string StripBuiltinPrefix(std::u16string_view name);
std::u16string StripFilePrefix(std::u16string_view name);
// The name without its "builtin://" and then its "file:///" prefix equals
// one of the built-in names.
bool IsListedBuiltinDictionary(std::u16string_view name, const std::vector<std::u16string>& builtinNames);
// The file's name without folder and last extension ("file:///C:\Dic\Mine.DIC"
// gives "Mine"); both "\" and "/" separate folders.
std::u16string DictionaryFileTitle(std::u16string_view name);

// The dictionaries a pair's preference object names, and the built-in
// dictionaries of the engine's list (without their "builtin://").
struct DictionaryDisplayLists {
    std::vector<std::u16string> userDisplayNames;
    std::vector<std::u16string> userNames;
    std::vector<std::u16string> technicalDisplayNames;
    std::vector<std::u16string> technicalNames;
    std::vector<std::u16string> builtinNames;
};

struct DictionaryClass {
    std::u16string kind;  // "system", "user", "technical" or "unknown"
    std::u16string displayName;
};

DictionaryClass ClassifyDictionary(const std::u16string& dictionaryName, const DictionaryKinds& kinds,
                                   const std::u16string& pair, const DictionaryDisplayLists& lists);

// The document for a non-empty list of entries (sorted here by source,
// part of speech and source inflections; entries of one group share an
// Entry element, and a target already written for the same dictionary in
// that Entry is left out).
std::u16string WriteTransDictResults(std::vector<LookupEntry> entries, const DictionaryKinds& kinds,
                                     const std::u16string& pair, const DictionaryDisplayLists& lists);

// Character data and apostrophe-quoted attribute values.
std::u16string EscapeXmlText(std::u16string_view text);

}  // namespace mv::helper
