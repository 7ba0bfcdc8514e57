// The standalone user entry: what it stores and refuses, copies from other
// entries and from user-dictionary entry groups.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv::testing {
namespace {

using Names = std::vector<std::u16string>;

// With no source the entry is blank; with one, its contents are copied from an entry or an entry
// group. The returned pointer holds its own reference, so the temporary from Create may go.
ComPtr<IDictionaryLookupResultEntry_UDEntry_EJ> NewEntry(IUnknown* source = nullptr) {
    return As<IDictionaryLookupResultEntry_UDEntry_EJ>(UDStandaloneEntry::Create(source).Get());
}

// Wraps a record in the COM object that the copying code expects. The cast picks the one base
// through which the interface is asked for.
ComPtr<IUDEntryGroup> Group(const UDEntryInOSS_EX& record) {
    ComPtr<COM_UDEntryGroup_EJ> group = MakeComObject<COM_UDEntryGroup_EJ>(record);
    return As<IUDEntryGroup>(static_cast<COM_UDEntryGroup_EJ::DefaultDispatch*>(group.Get()));
}

// One helper reads any text property that takes no argument. The text is copied into a string
// before the Bstr goes out of scope.
std::u16string Get(IDictionaryLookupResultEntry_UDEntry* entry, HRESULT (IDictionaryLookupResultEntry_UDEntry::*getter)(BSTR*)) {
    Bstr text;
    EXPECT_EQ(S_OK, (entry->*getter)(text.ReleaseAndGetAddressOf()));
    return text.Str();
}

TEST(UDStandaloneEntry, NewEntryDefaults) {
    const auto entry = NewEntry();
    using E = IDictionaryLookupResultEntry_UDEntry;
    // The defaults are not alike on the two sides: the part of speech is empty for the source but
    // Unknown for the translation, and the sub part of speech is the other way round.
    EXPECT_EQ(u"", Get(entry.Get(), &E::get_SourcePartOfSpeech));
    EXPECT_EQ(u"Unknown", Get(entry.Get(), &E::get_SourceSubPartOfSpeech));
    EXPECT_EQ(u"Unknown", Get(entry.Get(), &E::get_SourceInflectionPattern));
    EXPECT_EQ(u"Unknown", Get(entry.Get(), &E::get_TranslationPartOfSpeech));
    EXPECT_EQ(u"", Get(entry.Get(), &E::get_TranslationSubPartOfSpeech));
    EXPECT_EQ(u"Unknown", Get(entry.Get(), &E::get_TranslationInflectionPattern));
    EXPECT_EQ(u"Unknown", Get(entry.Get(), &E::get_SourceGender));
    LONG preferred = -1;
    EXPECT_EQ(S_OK, entry->get_PreferredPOS(&preferred));
    EXPECT_EQ(0, preferred);
    Bstr text;
    EXPECT_EQ(S_OK, entry->get_Postposition(0, text.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(text.Empty());
    // Reading an inflection or a slot that was never put is no error: it gives S_OK with an empty
    // text or an empty list.
    Bstr never{std::u16string_view(u"Plural")};
    EXPECT_EQ(S_OK, entry->get_SourceInflection(never.Get(), text.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(text.Empty());
    Variant atoms;
    Bstr slot{std::u16string_view(u"1")};
    EXPECT_EQ(S_OK, entry->get_SemanticSlot(slot.Get(), &atoms));
    EXPECT_TRUE(Texts(atoms).empty());
    // It is no look-up result.
    EXPECT_FALSE(As<IDictionaryLookupResultEntry>(entry.Get()));
    EXPECT_TRUE(As<IDictionaryLookupResultEntry_LearningData>(entry.Get()));
}

TEST(UDStandaloneEntry, RefusedValuesChangeNothing) {
    const auto entry = NewEntry();
    Bstr male{std::u16string_view(u"Male")};
    Bstr unknown{std::u16string_view(u"Unknown")};
    // Genders and dialects are checked when they are put: Male is refused, while Unknown is
    // accepted.
    EXPECT_EQ(E_INVALIDARG, entry->put_SourceGender(male.Get()));
    EXPECT_EQ(S_OK, entry->put_TranslationDialect(unknown.Get()));
    // There are two postpositions, at index 0 and 1, so 2 and -1 are the nearest values outside on
    // either side. Reading checks the index too.
    EXPECT_EQ(E_INVALIDARG, entry->put_Postposition(2, unknown.Get()));
    EXPECT_EQ(E_INVALIDARG, entry->put_Postposition(-1, unknown.Get()));
    Bstr text;
    EXPECT_EQ(E_INVALIDARG, entry->get_Postposition(2, text.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_NOTIMPL, entry->get_MiscelaneousAttribute(unknown.Get(), text.ReleaseAndGetAddressOf()));

    // The preference is kept as a flag: 2 is accepted and reads back as 1.
    EXPECT_EQ(S_OK, entry->put_PreferredPOS(2));
    LONG preferred = 0;
    entry->get_PreferredPOS(&preferred);
    EXPECT_EQ(1, preferred);

    const auto learning = As<IDictionaryLookupResultEntry_LearningData>(entry.Get());
    Bstr name{std::u16string_view(u"Singular")};
    // Learning counts run from -1 to 1 with both ends allowed. These values lie just outside or,
    // as NaN, compare with nothing, so a range test has to be written so that NaN fails it.
    for (float refused : {1.5f, -1.01f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(E_INVALIDARG, learning->put_LearningCount(name.Get(), refused));
    }
    // Starts at a value that cannot be stored. Reading 0 then shows both that the getter wrote the
    // value and that none of the refused counts was kept.
    float count = 7.0f;
    EXPECT_EQ(S_OK, learning->get_LearningCount(name.Get(), &count));
    EXPECT_EQ(0.0f, count);
    EXPECT_EQ(S_OK, learning->put_LearningCount(name.Get(), -1.0f));
    learning->get_LearningCount(name.Get(), &count);
    EXPECT_EQ(-1.0f, count);
    EXPECT_EQ(S_OK, learning->ResetLearningCount(name.Get()));
    learning->get_LearningCount(name.Get(), &count);
    EXPECT_EQ(0.0f, count);
}

TEST(UDStandaloneEntry, SemanticSlotsTakeOneDimensionalTextArraysOnly) {
    const auto entry = NewEntry();
    Bstr slot{std::u16string_view(u"1")};
    // This is the value that must still be there after the refused puts below.
    Variant two = WideStringsToBSTRArrayVariant({u"human", u"animal"});
    ASSERT_EQ(S_OK, entry->put_SemanticSlot(slot.Get(), two));

    // One element in each of two dimensions: the element type is right, so only the number of
    // dimensions can cause the refusal.
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    Variant flat;
    V_VT(&flat) = VT_ARRAY | VT_BSTR;
    V_ARRAY(&flat) = SafeArrayCreate(VT_BSTR, 2, bounds);
    if (V_ARRAY(&flat)) {
        EXPECT_EQ(E_INVALIDARG, entry->put_SemanticSlot(slot.Get(), flat));
    }
    Variant numbers;
    V_VT(&numbers) = VT_ARRAY | VT_I4;
    V_ARRAY(&numbers) = SafeArrayCreateVector(VT_I4, 0, 2);
    // An array with the wrong element type and a value that is no array give different codes:
    // DISP_E_BADVARTYPE here, E_INVALIDARG for the plain number.
    EXPECT_EQ(DISP_E_BADVARTYPE, entry->put_SemanticSlot(slot.Get(), numbers));
    EXPECT_EQ(E_INVALIDARG, entry->put_SemanticSlot(slot.Get(), Variant(LONG{3})));

    Variant atoms;
    ASSERT_EQ(S_OK, entry->get_SemanticSlot(slot.Get(), &atoms));
    EXPECT_EQ((Names{u"human", u"animal"}), Texts(atoms));
    // An empty array makes the slot present with no atoms.
    ASSERT_EQ(S_OK, entry->put_SemanticSlot(slot.Get(), WideStringsToBSTRArrayVariant({})));
    atoms.Clear();  // an [out] value is written over, not freed
    ASSERT_EQ(S_OK, entry->get_SemanticSlot(slot.Get(), &atoms));
    EXPECT_TRUE(Texts(atoms).empty());
}

TEST(UDStandaloneEntry, CopiesFromEntryGroups) {
    struct Case {
        const char* what;
        UDEntryInOSS_EX record;
        std::u16string pos;
        std::u16string subPOS;
        Names slot1;
        std::u16string pattern;
        LONG preferred;
    };
    // Builds a record with gross POS 4, which reads back as Verb. Inflections go in by index, in
    // the order of the source name list: 0 is the infinitive and 1 the past, so blorfed is later
    // read under Past.
    auto verb = [](int subtype, std::u16string slot, std::u16string pattern, int alwaysUse) {
        UDEntryInOSS_EX e;
        e.SetGrossPOS(4);
        e.SetVerbSubtype(static_cast<std::uint32_t>(subtype));
        e.SetSourceInflection(0, u"blorf");
        e.SetSourceInflection(1, u"blorfed");
        e.SetTranslation(u"\u305f\u3079\u308b");
        e.SetTranslationInflectionPattern(std::move(pattern));
        e.SetSemanticSlot(0, std::move(slot));
        e.SetAlwaysUse(static_cast<std::uint32_t>(alwaysUse));
        e.SetPostposition(0, u"\u3092");
        return e;
    };
    // The rows cover how stored values become names. Subtype 9 reads as TransitiveReporting and 0
    // as Unknown. A slot text of automatic gives no atoms, just as an empty one does. An empty
    // pattern becomes Automatic for a verb but Unknown for a noun. Only an always-use value of 1
    // counts as preferred: 2 gives 0.
    Case cases[] = {
        {"subtype 0", verb(0, u"", u"", 0), u"Verb", u"Unknown", {}, u"Automatic", 0},
        {"reporting", verb(9, u"automatic", u"\u305f\u3079\u305f", 1), u"Verb", u"TransitiveReporting", {},
         u"\u305f\u3079\u305f", 1},
        {"two atoms", verb(1, u"human animal", u"", 2), u"Verb", u"Transitive", {u"human", u"animal"}, u"Automatic", 0},
        {"noun", NounRecord(u"zorblax", u"\u30be"), u"Noun", u"Unknown", {}, u"Unknown", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IUDEntryGroup> group = Group(c.record);
        const auto entry = NewEntry(group.Get());
        ASSERT_TRUE(entry);
        const UDEntryAccess read(entry.Get());
        EXPECT_EQ(c.pos, read.SourcePartOfSpeech());
        // A record has one gross part of speech, so the source and the translation side of the
        // entry get the same name.
        EXPECT_EQ(c.pos, read.TranslationPartOfSpeech());
        EXPECT_EQ(c.subPOS, read.SourceSubPartOfSpeech());
        EXPECT_EQ(c.slot1, read.SemanticSlot(u"1"));
        EXPECT_EQ(c.pattern, read.TranslationInflectionPattern());
        EXPECT_EQ(c.preferred, read.PreferredPOS());
    }
    const auto verbEntry = NewEntry(Group(verb(3, u"", u"", 0)).Get());
    const UDEntryAccess read(verbEntry.Get());
    EXPECT_EQ(u"blorfed", read.SourceInflection(u"Past"));
    EXPECT_EQ(u"\u305f\u3079\u308b", read.TranslationInflection(u"Verb Base Form"));
    EXPECT_EQ(u"\u3092", read.Postposition(0));
    // All three slots are put, whatever the part of speech.
    const auto noun = NewEntry(Group(NounRecord(u"x", u"y")).Get());
    Variant atoms;
    Bstr slot3{std::u16string_view(u"3")};
    EXPECT_EQ(S_OK, noun->get_SemanticSlot(slot3.Get(), &atoms));

    UDEntryInOSS_EX bad;
    // A gross POS of 9 cannot be turned into a name. Create returns the object itself, so it has
    // to report the failure by throwing the HRESULT.
    bad.SetGrossPOS(9);
    EXPECT_THROW(UDStandaloneEntry::Create(Group(bad).Get()), HRESULT);
}

TEST(UDStandaloneEntry, CloneCopiesWhatTheSourceShows) {
    const auto source = NewEntry();
    const UDEntryAccess write(source.Get());
    write.PutSourcePartOfSpeech(u"Noun");
    write.PutSourceSubPartOfSpeech(u"Unknown");
    write.PutSourceInflection(u"Singular", u"cat");
    // Putting an inflection does not check the name against the part of speech, so a noun can hold
    // a Past. Copying asks only for the names that belong to the noun, and this text stays behind.
    write.PutSourceInflection(u"Past", u"not a noun inflection");
    write.PutTranslationPartOfSpeech(u"Noun");
    write.PutTranslationInflection(u"Noun Base Form", u"\u306d\u3053");
    write.PutSemanticSlot(u"1", {u"animal"});
    write.PutPreferredPOS(1);
    write.PutPostposition(1, u"\u306b");
    const auto learning = As<IDictionaryLookupResultEntry_LearningData>(source.Get());
    Bstr singular{std::u16string_view(u"Singular")};
    learning->put_LearningCount(singular.Get(), 0.5f);

    ComPtr<IDispatch> clone;
    ASSERT_EQ(S_OK, source->Clone(clone.ReleaseAndGetAddressOf()));
    // COM identity is decided by the IUnknown pointer: other interface pointers to one object may
    // differ, so both sides are asked for IUnknown before they are compared.
    ASSERT_NE(As<IUnknown>(clone.Get()).Get(), As<IUnknown>(source.Get()).Get());
    const UDEntryAccess read(clone.Get());
    EXPECT_EQ(u"cat", read.SourceInflection(u"Singular"));
    EXPECT_EQ(u"", read.SourceInflection(u"Past"));  // only the POS's own names travel
    EXPECT_EQ(u"\u306d\u3053", read.TranslationInflection(u"Noun Base Form"));
    EXPECT_EQ((Names{u"animal"}), read.SemanticSlot(u"1"));
    EXPECT_EQ(1, read.PreferredPOS());
    EXPECT_EQ(u"\u306b", read.Postposition(1));
    // Starts away from 0 so that the expected 0 must come from the getter. The source was given
    // 0.5 above.
    float count = 9.0f;
    As<IDictionaryLookupResultEntry_LearningData>(clone.Get())->get_LearningCount(singular.Get(), &count);
    EXPECT_EQ(0.0f, count);  // learning counts are not copied

    // Neither an entry nor an entry group.
    auto other = MakeComObject<RecordingWatcher>();
    EXPECT_THROW(UDStandaloneEntry::Create(other->AsDispatch()), HRESULT);
}

TEST(BrowsingConversions, PatternsAndAtoms) {
    EXPECT_EQ(u"Automatic", InflectionPatternOrAutomatic(u""));
    // Only the exact spelling Automatic is turned into an empty text; in lower case it passes
    // through unchanged.
    EXPECT_EQ(u"", AutomaticToEmpty(u"Automatic"));
    EXPECT_EQ(u"automatic", AutomaticToEmpty(u"automatic"));
    // Spaces and tabs both separate atoms, and runs of them at the ends add no empty atoms. The
    // word automatic anywhere in the text empties the whole list. An empty list is joined to
    // automatic, so no atoms at all survives a trip in both directions.
    EXPECT_EQ((Names{u"a", u"b"}), SplitSemanticAtoms("  a\tb "));
    EXPECT_TRUE(SplitSemanticAtoms("a automatic b").empty());
    EXPECT_EQ(u"automatic", JoinSemanticAtoms({}));
    EXPECT_EQ(u"a b", JoinSemanticAtoms({u"a", u"b"}));
    EXPECT_EQ(2, PrepositionTypeFromName(u"Adverbish"));
    EXPECT_THROW(PrepositionTypeFromName(u"adverbish"), HRESULT);
}

}  // namespace
}  // namespace mv::testing
