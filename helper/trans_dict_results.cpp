/*
 * Lists translation dictionaries through a COM preferences object, decides what kind of dictionary
 * a name refers to, and renders dictionary lookup results as XML. The preferences object is
 * reached through one of two interfaces: the newer one answers the kind questions itself, while
 * with the older one they are decided by file extension. WriteTransDictResults drives the rest: it
 * sorts and groups the entries, asks ClassifyDictionary for a kind and display name per target,
 * and passes their text through EscapeXmlText. COM failures travel as thrown HRESULT values,
 * except while the dictionary list is being read.
 */
#include "helper/trans_dict_results.h"

#include <algorithm>

#include "platform/com/bstr.h"

namespace mv::helper {

namespace {

constexpr std::u16string_view kBuiltinPrefix = u"builtin://";
constexpr std::u16string_view kFilePrefix = u"file:///";

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The extension of the name's last path part, dot included, upper-cased.
std::u16string UpperExtension(const std::u16string& name) {
    // A dot counts only inside the last path part: "C:\d.x\main.sd" gives ".SD", while "d.x/main"
    // gives an empty string because its dot lies before start.
    const std::size_t folder = name.find_last_of(u"\\/");
    const std::size_t start = folder == std::u16string::npos ? 0 : folder + 1;
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot < start) return {};
    std::u16string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(), UpperAscii);
    return extension;
}

// Decimal digits and the minus sign are ASCII, so widening char by char yields valid UTF-16.
std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Besides being a join, the result serves as the sort and grouping key for inflections; {"a", "b"}
// gives "a, b" and an empty list gives an empty string.
std::u16string JoinTexts(const std::vector<std::u16string>& texts) {
    std::u16string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += u", ";
        joined += texts[i];
    }
    return joined;
}

// After construction exactly one of newer_ and older_ is set, and the other methods rely on that
// to pick a path. A null object, or one with neither interface, throws E_NOINTERFACE.
PreferencesDictionaryList::PreferencesDictionaryList(IDispatch* preferences) {
    if (preferences) {
        ComPtr<IDispatch> object(preferences);
        newer_ = object.As<ITranslationPreferences2>();
        if (!newer_) older_ = object.As<ITranslationPreferences>();
    }
    if (!newer_ && !older_) throw E_NOINTERFACE;
}

std::u16string PreferencesDictionaryList::Preference(const std::u16string& name) const {
    Bstr key{std::u16string_view(name)};
    Bstr value;
    const HRESULT result = newer_ ? newer_->get_Preference(key.Get(), value.ReleaseAndGetAddressOf())
                                  : older_->GetPreference(key.Get(), value.ReleaseAndGetAddressOf());
    // An invalid-argument result is treated as a preference that does not exist, which
    // DictionaryNames takes as the end of its list. Other failures are thrown.
    if (result == E_INVALIDARG) return {};
    if (FAILED(result)) throw result;
    return value.Str();
}

std::vector<std::u16string> PreferencesDictionaryList::DictionaryNames() const {
    std::vector<std::u16string> names;
    try {
        // Names are read from Dictionary_0 upwards until the first empty value, so with 0, 1 and 3
        // set only the first two are returned.
        for (int n = 0;; ++n) {
            std::u16string name = Preference(u"Dictionary_" + Number(n));
            if (name.empty()) break;
            names.push_back(std::move(name));
        }
    } catch (HRESULT) {
        // The list ends with what was read.
    }
    return names;
}

// Needs newer_ to be set, since it is dereferenced unchecked; the callers test it first. The
// question is a pointer to the interface method to call, which lets the three kind tests share the
// string conversion and error handling.
bool PreferencesDictionaryList::Ask(Question question, const std::u16string& name) const {
    Bstr text{std::u16string_view(name)};
    LONG valid = 0;
    const HRESULT result = ((*newer_).*question)(text.Get(), &valid);
    if (FAILED(result)) throw result;
    return valid != 0;
}

bool PreferencesDictionaryList::IsSystemDictionary(const std::u16string& name) const {
    if (newer_) return Ask(&ITranslationPreferences2::IsSystemDictionaryName, name);
    // The older interface is not asked about kinds here, so the extension decides, in either
    // letter case.
    return UpperExtension(name) == u".SD";
}

bool PreferencesDictionaryList::IsTechnicalDictionary(const std::u16string& name) const {
    if (newer_) return Ask(&ITranslationPreferences2::IsTechnicalDictionaryName, name);
    return UpperExtension(name) == u".TD";
}

bool PreferencesDictionaryList::IsUserDictionary(const std::u16string& name) const {
    if (newer_) return Ask(&ITranslationPreferences2::IsUserDictionaryName, name);
    const std::u16string extension = UpperExtension(name);
    return extension == u".DIC" || extension == u".MVU";
}

bool IsBuiltinDictionaryName(std::u16string_view name) { return name.starts_with(kBuiltinPrefix); }
bool IsFileDictionaryName(std::u16string_view name) { return name.starts_with(kFilePrefix); }

std::u16string StripBuiltinPrefix(std::u16string_view name) {
    return std::u16string(IsBuiltinDictionaryName(name) ? name.substr(kBuiltinPrefix.size()) : name);
}

std::u16string StripFilePrefix(std::u16string_view name) {
    return std::u16string(IsFileDictionaryName(name) ? name.substr(kFilePrefix.size()) : name);
}

bool IsListedBuiltinDictionary(std::u16string_view name, const std::vector<std::u16string>& builtinNames) {
    const std::u16string bare = StripFilePrefix(StripBuiltinPrefix(name));
    return std::find(builtinNames.begin(), builtinNames.end(), bare) != builtinNames.end();
}

std::u16string DictionaryFileTitle(std::u16string_view name) {
    std::u16string title = StripFilePrefix(name);
    const std::size_t folder = title.find_last_of(u"\\/");
    if (folder != std::u16string::npos) title.erase(0, folder + 1);
    const std::size_t dot = title.rfind(u'.');
    if (dot != std::u16string::npos) title.erase(dot);
    return title;
}

// The tests run in order, system, user, technical, and the first match wins; a name matching none
// is "unknown" with an empty display name. A failure thrown by kinds passes through to the caller.
DictionaryClass ClassifyDictionary(const std::u16string& dictionaryName, const DictionaryKinds& kinds,
                                   const std::u16string& pair, const DictionaryDisplayLists& lists) {
    // Any pair other than this exact string is labelled JtoE.
    const std::u16string tag = pair == u"English to Japanese" ? u"EtoJ" : u"JtoE";
    const DictionaryClass system{u"system", tag + u"システム辞書"};
    if (kinds.IsSystemDictionary(dictionaryName)) return system;

    auto named = [&](std::u16string kind, const std::vector<std::u16string>& displayNames,
                     const std::vector<std::u16string>& names) {
        // A built-in dictionary is reported as system even though the user or technical test
        // accepted it.
        if (IsBuiltinDictionaryName(dictionaryName) || IsListedBuiltinDictionary(dictionaryName, lists.builtinNames))
            return system;
        // The two lists are parallel, and the index stays within the shorter one. A name without a
        // display name at its index falls back to its file title.
        for (std::size_t i = 0; i < names.size() && i < displayNames.size(); ++i) {
            if (names[i] == dictionaryName) return DictionaryClass{std::move(kind), displayNames[i]};
        }
        return DictionaryClass{std::move(kind), DictionaryFileTitle(dictionaryName)};
    };
    if (kinds.IsUserDictionary(dictionaryName)) return named(u"user", lists.userDisplayNames, lists.userNames);
    if (kinds.IsTechnicalDictionary(dictionaryName))
        return named(u"technical", lists.technicalDisplayNames, lists.technicalNames);
    return DictionaryClass{u"unknown", {}};
}

// Each input character is replaced once, so the ampersands of the inserted entities are not
// escaped again. Escaping the apostrophe matters for SubPOS, whose attribute value is written in
// single quotes.
std::u16string EscapeXmlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'\'': out += u"&apos;"; break;
            case u'"': out += u"&quot;"; break;
            // A parser would turn a bare CR into LF.
            case u'\r': out += u"&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

std::u16string WriteTransDictResults(std::vector<LookupEntry> entries, const DictionaryKinds& kinds,
                                     const std::u16string& pair, const DictionaryDisplayLists& lists) {
    struct Keyed {
        // Points into entries, which must stay unchanged while sorted is in use.
        const LookupEntry* entry;
        std::u16string inflections;  // JoinTexts of the source inflections
    };
    std::vector<Keyed> sorted;
    sorted.reserve(entries.size());
    for (const LookupEntry& entry : entries) sorted.push_back({&entry, JoinTexts(entry.sourceInflections)});
    // Stability keeps rows with equal keys in input order, which decides the order of targets
    // within an entry and which duplicate survives.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry->source != b.entry->source) return a.entry->source < b.entry->source;
        if (a.entry->sourcePOS != b.entry->sourcePOS) return a.entry->sourcePOS < b.entry->sourcePOS;
        return a.inflections < b.inflections;
    });

    std::u16string xml = u"<TransDictResults>\n";
    bool open = false;
    const Keyed* current = nullptr;
    std::vector<std::u16string> targetKeys;
    for (const Keyed& keyed : sorted) {
        const LookupEntry& entry = *keyed.entry;
        // Testing open first keeps the null current from being dereferenced on the first pass.
        const bool sameGroup = open && current->entry->source == entry.source &&
                               current->entry->sourcePOS == entry.sourcePOS &&
                               current->entry->sourceSubPOS == entry.sourceSubPOS &&
                               current->inflections == keyed.inflections;
        if (!sameGroup) {
            if (open) {
                xml += u"\t</Entry>\n";
                targetKeys.clear();
            }
            current = &keyed;
            xml += u"\t<Entry>\n\t\t<SourceInfo>\n\t\t\t<Source>" + EscapeXmlText(entry.source) + u"</Source>\n";
            if (!entry.sourceSubPOS.empty()) {
                xml += u"\t\t\t<POS SubPOS='" + EscapeXmlText(entry.sourceSubPOS) + u"'>";
            } else {
                xml += u"\t\t\t<POS>";
            }
            xml += EscapeXmlText(entry.sourcePOS) + u"</POS>\n";
            if (!entry.sourceInflections.empty()) {
                xml += u"\t\t\t<SrcInflections>\n";
                for (const std::u16string& text : entry.sourceInflections)
                    xml += u"\t\t\t\t<Inflection>" + EscapeXmlText(text) + u"</Inflection>\n";
                xml += u"\t\t\t</SrcInflections>\n";
            }
            xml += u"\t\t</SourceInfo>\n";
            open = true;
        }

        std::u16string targetKey = entry.target + entry.dictionaryName;
        // Within one group, a target repeated from the same dictionary is written once, and the
        // first occurrence supplies its inflections. The same target from another dictionary has a
        // different key and is kept.
        if (std::find(targetKeys.begin(), targetKeys.end(), targetKey) != targetKeys.end()) continue;
        xml += u"\t\t<TargetInfo>\n\t\t\t<Target>" + EscapeXmlText(entry.target) + u"</Target>\n";
        if (!entry.targetInflections.empty()) {
            xml += u"\t\t\t<TrgInflections>\n";
            for (const std::u16string& text : entry.targetInflections)
                xml += u"\t\t\t\t<Inflection>" + EscapeXmlText(text) + u"</Inflection>\n";
            xml += u"\t\t\t</TrgInflections>\n";
        }
        const DictionaryClass dictionary = ClassifyDictionary(entry.dictionaryName, kinds, pair, lists);
        xml += u"\t\t\t<DictType>" + EscapeXmlText(dictionary.kind) + u"</DictType>\n";
        xml += u"\t\t\t<DictPath>" + EscapeXmlText(entry.dictionaryName) + u"</DictPath>\n";
        xml += u"\t\t\t<DictName>" + EscapeXmlText(dictionary.displayName) + u"</DictName>\n";
        xml += u"\t\t</TargetInfo>\n";
        targetKeys.push_back(std::move(targetKey));
    }
    // The loop closes an entry only when the next group starts, so the last one is closed here.
    // With no entries, just the empty root element is returned.
    if (open) xml += u"\t</Entry>\n";
    xml += u"</TransDictResults>";
    return xml;
}

}  // namespace mv::helper
