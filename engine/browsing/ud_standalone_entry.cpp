/*
 * Keeps a user-dictionary entry in memory as an editable COM object whose fields are plain
 * strings, maps and flags. Create fills a new object either from another entry object, by reading
 * its fields, or from a stored entry group, by way of CopyUDEntryGroupToUDEntry. That function
 * writes through the entry interface, so it goes through the same put methods as a client. The put
 * methods store texts without checking them against the vocabulary; an unknown part of speech is
 * refused only when CopyUDEntryToUDEntryGroup turns the object into a record. Missing names read
 * as empty values rather than errors.
 */
#include "engine/browsing/ud_standalone_entry.h"

#include <cmath>

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/server/com_entry_point.h"

namespace mv {

namespace {

std::u16string TextOf(BSTR text) { return std::u16string(BstrView(text)); }

// Copying the text allocates and may throw, so it runs inside MappingEntryPoint. The caller keeps
// its BSTR.
HRESULT Store(std::u16string& field, BSTR text) {
    return MappingEntryPoint([&]() -> HRESULT {
        field = TextOf(text);
        return S_OK;
    });
}

// A name that was never stored gives the empty text, so a client cannot tell it from a name stored
// with an empty text.
HRESULT Named(const std::map<std::u16string, std::u16string>& map, BSTR name, BSTR* out) {
    const auto found = map.find(TextOf(name));
    return ReturnText(found == map.end() ? std::u16string_view() : std::u16string_view(found->second), out);
}

// Adds the name or overwrites its text. The name is not checked against the names of the current
// part of speech.
HRESULT StoreNamed(std::map<std::u16string, std::u16string>& map, BSTR name, BSTR text) {
    return MappingEntryPoint([&]() -> HRESULT {
        map[TextOf(name)] = TextOf(text);
        return S_OK;
    });
}

// Gender and dialect have no field of their own: their getters answer kUnknownName, and writing
// that same text back succeeds, while any other text is refused.
HRESULT OnlyUnknown(BSTR value) { return BstrView(value) == kUnknownName ? S_OK : E_INVALIDARG; }

}  // namespace

// A null source gives a blank entry to be filled in. Otherwise the entry interface is tried before
// the group interface, and a source with neither throws E_FAIL. Failures are thrown, so a caller
// at the COM boundary has to wrap the call as Clone does.
ComPtr<IDispatch> UDStandaloneEntry::Create(IUnknown* source) {
    ComPtr<UDStandaloneEntry> entry = MakeComObject<UDStandaloneEntry>();
    // The cast picks one dispatch base, because the class has more than one and a direct
    // conversion would be ambiguous. From here on this pointer keeps the object alive for the
    // caller.
    ComPtr<IDispatch> result(static_cast<DefaultDispatch*>(entry.Get()));
    if (!source) return result;

    const UDEntryAccess from(source);
    if (from.HasEntry()) {
        entry->sourcePOS_ = from.SourcePartOfSpeech();
        entry->sourceSubPOS_ = from.SourceSubPartOfSpeech();
        // Inflections and slots are collected name by name, and a single failing name becomes
        // empty. The direct reads around them throw instead and end the copy.
        entry->sourceInflections_ = CollectInflectionTexts(from, InflectionSide::kSource);
        entry->translationPOS_ = from.TranslationPartOfSpeech();
        entry->translationInflections_ = CollectInflectionTexts(from, InflectionSide::kTranslation);
        entry->translationPattern_ = from.TranslationInflectionPattern();
        entry->semanticSlots_ = CollectSemanticSlots(from);
        entry->preferredPOS_ = from.PreferredPOS() != 0;
        entry->postpositions_[0] = from.Postposition(0);
        entry->postpositions_[1] = from.Postposition(1);
        return result;
    }
    ComPtr<IUDEntryGroup> group;
    source->QueryInterface(IidOf<IUDEntryGroup>(), group.ReleaseAndGetVoidAddressOf());
    if (!group) throw HRESULT{E_FAIL};
    // Fills the new object through its own put methods. If this throws, the partly filled object
    // is released and the caller never sees it.
    CopyUDEntryGroupToUDEntry(result.Get(), group.Get());
    return result;
}

// IDispatch and the base entry interface are both answered through the EJ branch, so a client gets
// the same dispatch pointer on each query. The learning-data interface has a branch of its own.
HRESULT UDStandaloneEntry::QueryInterface(REFIID riid, void** out) {
    using EJ = atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry_EJ>;
    return QueryInterfaceTable<Via<IDispatch, EJ>, Via<IDictionaryLookupResultEntry_UDEntry, EJ>, EJ,
                               atl::DispatchImpl<IDictionaryLookupResultEntry_LearningData>>(this, riid, out);
}

HRESULT UDStandaloneEntry::Clone(IDispatch** clone) {
    // The result is cleared before any work, so a failing clone leaves a null pointer. Create then
    // takes the entry path, since this object answers the entry interface, and Detach passes the
    // reference on to the caller.
    if (!clone) return E_POINTER;
    *clone = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        *clone = Create(static_cast<DefaultDispatch*>(this)).Detach();
        return S_OK;
    });
}

HRESULT UDStandaloneEntry::get_SourcePartOfSpeech(BSTR* pos) { return ReturnText(sourcePOS_, pos); }
// Changing the part of speech leaves the inflection and slot maps alone, so texts under the former
// names can still be read. A clone takes over only the names that belong to the part of speech set
// at that time.
HRESULT UDStandaloneEntry::put_SourcePartOfSpeech(BSTR pos) { return Store(sourcePOS_, pos); }
HRESULT UDStandaloneEntry::get_SourceSubPartOfSpeech(BSTR* subPos) { return ReturnText(sourceSubPOS_, subPos); }
HRESULT UDStandaloneEntry::put_SourceSubPartOfSpeech(BSTR subPos) { return Store(sourceSubPOS_, subPos); }
HRESULT UDStandaloneEntry::get_SourceInflection(BSTR inflectionName, BSTR* text) {
    return Named(sourceInflections_, inflectionName, text);
}
HRESULT UDStandaloneEntry::put_SourceInflection(BSTR inflectionName, BSTR text) {
    return StoreNamed(sourceInflections_, inflectionName, text);
}
HRESULT UDStandaloneEntry::get_SourceInflectionPattern(BSTR* pattern) { return ReturnText(sourcePattern_, pattern); }
HRESULT UDStandaloneEntry::put_SourceInflectionPattern(BSTR pattern) { return Store(sourcePattern_, pattern); }
HRESULT UDStandaloneEntry::get_SourceGender(BSTR* gender) { return ReturnText(kUnknownName, gender); }
HRESULT UDStandaloneEntry::put_SourceGender(BSTR gender) { return OnlyUnknown(gender); }
HRESULT UDStandaloneEntry::get_SourceDialect(BSTR* dialect) { return ReturnText(kUnknownName, dialect); }
HRESULT UDStandaloneEntry::put_SourceDialect(BSTR dialect) { return OnlyUnknown(dialect); }
HRESULT UDStandaloneEntry::get_TranslationPartOfSpeech(BSTR* pos) { return ReturnText(translationPOS_, pos); }
HRESULT UDStandaloneEntry::put_TranslationPartOfSpeech(BSTR pos) { return Store(translationPOS_, pos); }
HRESULT UDStandaloneEntry::get_TranslationSubPartOfSpeech(BSTR* subPos) {
    return ReturnText(translationSubPOS_, subPos);
}
HRESULT UDStandaloneEntry::put_TranslationSubPartOfSpeech(BSTR subPos) { return Store(translationSubPOS_, subPos); }
HRESULT UDStandaloneEntry::get_TranslationInflection(BSTR inflectionName, BSTR* text) {
    return Named(translationInflections_, inflectionName, text);
}
HRESULT UDStandaloneEntry::put_TranslationInflection(BSTR inflectionName, BSTR text) {
    return StoreNamed(translationInflections_, inflectionName, text);
}
HRESULT UDStandaloneEntry::get_TranslationInflectionPattern(BSTR* pattern) {
    return ReturnText(translationPattern_, pattern);
}
HRESULT UDStandaloneEntry::put_TranslationInflectionPattern(BSTR pattern) { return Store(translationPattern_, pattern); }
HRESULT UDStandaloneEntry::get_TranslationGender(BSTR* gender) { return ReturnText(kUnknownName, gender); }
HRESULT UDStandaloneEntry::put_TranslationGender(BSTR gender) { return OnlyUnknown(gender); }
HRESULT UDStandaloneEntry::get_TranslationDialect(BSTR* dialect) { return ReturnText(kUnknownName, dialect); }
HRESULT UDStandaloneEntry::put_TranslationDialect(BSTR dialect) { return OnlyUnknown(dialect); }

// An unknown slot gives an empty array, not an error.
HRESULT UDStandaloneEntry::get_SemanticSlot(BSTR slotName, VARIANT* atoms) {
    const auto found = semanticSlots_.find(TextOf(slotName));
    return ReturnTextArray(found == semanticSlots_.end() ? std::vector<std::u16string>() : found->second, atoms);
}

HRESULT UDStandaloneEntry::put_SemanticSlot(BSTR slotName, VARIANT atoms) {
    return MappingEntryPoint([&]() -> HRESULT {
        // The array is converted before the map is touched, so a failing conversion leaves the
        // slot with its former atoms.
        std::vector<std::u16string> list = SafeArrayToWideStrings(atoms);
        semanticSlots_[TextOf(slotName)] = std::move(list);
        return S_OK;
    });
}

// The output is not written, so a caller must check the result before using it.
HRESULT UDStandaloneEntry::get_MiscelaneousAttribute(BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT UDStandaloneEntry::put_MiscelaneousAttribute(BSTR, BSTR) { return E_NOTIMPL; }

HRESULT UDStandaloneEntry::get_PreferredPOS(LONG* preferred) {
    if (!preferred) return E_POINTER;
    *preferred = preferredPOS_ ? 1 : 0;
    return S_OK;
}

HRESULT UDStandaloneEntry::put_PreferredPOS(LONG preferred) {
    // Only yes or no is kept: a client that puts 2 reads back 1.
    preferredPOS_ = preferred != 0;
    return S_OK;
}

HRESULT UDStandaloneEntry::get_Postposition(LONG index, BSTR* text) {
    // Only indexes 0 and 1 exist, and the check has to come before the array access.
    if (index < 0 || index > 1) return E_INVALIDARG;
    return ReturnText(postpositions_[index], text);
}

HRESULT UDStandaloneEntry::put_Postposition(LONG index, BSTR text) {
    if (index < 0 || index > 1) return E_INVALIDARG;
    return Store(postpositions_[index], text);
}

// The default is 0 for every inflection name; the name is not looked at.
HRESULT UDStandaloneEntry::get_DefaultLearningCount(BSTR, FLOAT* count) {
    if (!count) return E_POINTER;
    *count = 0.0f;
    return S_OK;
}

HRESULT UDStandaloneEntry::get_LearningCount(BSTR inflectionName, FLOAT* count) {
    if (!count) return E_POINTER;
    const auto found = learningCounts_.find(TextOf(inflectionName));
    // Without a stored count the answer is the default, so a later change of the default also
    // reaches the names that were never set or have been reset.
    if (found == learningCounts_.end()) return get_DefaultLearningCount(inflectionName, count);
    *count = found->second;
    return S_OK;
}

HRESULT UDStandaloneEntry::put_LearningCount(BSTR inflectionName, FLOAT count) {
    // Both ends are allowed. SetLearningCount turns them into -2048 and 2048, well inside its 16
    // bits.
    if (!(count >= -1.0f && count <= 1.0f)) return E_INVALIDARG;  // NaN fails both
    return MappingEntryPoint([&]() -> HRESULT {
        learningCounts_[TextOf(inflectionName)] = count;
        return S_OK;
    });
}

HRESULT UDStandaloneEntry::ResetLearningCount(BSTR inflectionName) {
    return MappingEntryPoint([&]() -> HRESULT {
        // Removing the stored count makes the default apply again. A name without a stored count
        // is no error.
        learningCounts_.erase(TextOf(inflectionName));
        return S_OK;
    });
}

// ---------------------------------------------------------------- entry group to entry object

void CopyUDEntryGroupToUDEntry(IUnknown* entryObject, IUDEntryGroup* groupObject) {
    // The entry may be any object with the entry interface. Fields are written one after another
    // with no undo, so a failing read or put leaves those already written in place.
    const UDEntryAccess entry(entryObject);
    if (!entry.HasEntry() || !groupObject) throw HRESULT{E_INVALIDARG};
    const UDEntryGroupAccess group(groupObject);

    // Written for each part of speech. It stays at kUnknownName for those without a subtype and
    // for a subtype number that SubPOSName does not know, so such a number is not an error here.
    std::u16string subPOS(kUnknownName);
    const auto pattern = [&] { entry.PutTranslationInflectionPattern(InflectionPatternOrAutomatic(group.TranslationInflectionPattern())); };
    const auto postpositions = [&] {
        entry.PutPostposition(0, group.Postposition(0));
        entry.PutPostposition(1, group.Postposition(1));
    };
    // Serves the parts of speech with a single source form, which is inflection 0 of the group.
    // Noun and Verb have more forms and are written out below.
    const auto baseForm = [&](const char16_t* pos, const char16_t* source, const char16_t* translation) {
        entry.PutSourcePartOfSpeech(pos);
        entry.PutSourceInflection(source, group.SourceInflection(0));
        entry.PutTranslationInflection(translation, group.Translation());
    };

    // Which fields apply matches the switch in CopyUDEntryToUDEntryGroup: 1 and 4 have a subtype,
    // a pattern and postpositions, 6 has a subtype and 7 a pattern. A change to one switch needs
    // the same change in the other.
    switch (group.GrossPOS()) {
        case 1:
            baseForm(u"Adjective", u"Adjective Base Form", u"Adjective Base Form");
            if (const auto name = SubPOSName(1, group.AdjectiveSubtype())) subPOS = *name;
            pattern();
            postpositions();
            break;
        case 2:
            baseForm(u"Adverb", u"Adverb Base Form", u"Adverb Base Form");
            break;
        case 3:
            entry.PutSourcePartOfSpeech(u"Noun");
            entry.PutSourceInflection(u"Singular", group.SourceInflection(0));
            entry.PutSourceInflection(u"Plural", group.SourceInflection(1));
            entry.PutTranslationInflection(u"Noun Base Form", group.Translation());
            break;
        case 4: {
            entry.PutSourcePartOfSpeech(u"Verb");
            const std::vector<std::u16string> names = SourceInflectionNameList(u"Verb");
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The position in the name list is the inflection index in the group, the same
                // pairing that CopyUDEntryToUDEntryGroup uses when writing a record.
                entry.PutSourceInflection(names[i], group.SourceInflection(static_cast<LONG>(i)));
            }
            entry.PutTranslationInflection(u"Verb Base Form", group.Translation());
            if (const auto name = SubPOSName(4, group.VerbSubtype())) subPOS = *name;
            pattern();
            postpositions();
            break;
        }
        case 5:
            baseForm(u"Conjunction", u"Conjunction Base Form", u"Conjunction Base Form");
            break;
        case 6:
            baseForm(u"Preposition", u"Preposition Base Form", u"Preposition Base Form");
            if (const auto name = SubPOSName(6, group.PrepositionType())) subPOS = *name;
            break;
        case 7:
            baseForm(u"Prepositional Phrase", u"Prepositional Phrase Base Form", u"Prepositional Phrase Base Form");
            pattern();
            break;
        default:
            // Thrown before the first put, so an unsupported part of speech leaves the entry
            // object as it was.
            throw HRESULT{E_INVALIDARG};
    }

    entry.PutSourceSubPartOfSpeech(subPOS);
    for (LONG i = 0; i < 3; ++i) {
        // Slot indexes 0 to 2 become the names "1" to "3".
        entry.PutSemanticSlot(std::u16string(1, static_cast<char16_t>(u'1' + i)),
                              SplitSemanticAtoms(group.SemanticSlotNarrow(i)));
    }
    // Read back from the entry object, so it has to follow the switch that sets the source side. A
    // group with gross part of speech 3 thus gets Noun on both sides.
    entry.PutTranslationPartOfSpeech(entry.SourcePartOfSpeech());
    const LONG preferred = group.PreferredPOS();
    // 1 sets the preference, and 0 and 2 clear it. Any other number writes nothing, and the entry
    // object keeps the preference it had.
    if (preferred == 1) entry.PutPreferredPOS(1);
    else if (preferred == 0 || preferred == 2) entry.PutPreferredPOS(0);
}

}  // namespace mv
