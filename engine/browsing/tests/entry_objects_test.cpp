// Look-up result entries: part-of-speech names of dictionary codes, the
// general result over a compiled dictionary, the read-only user-dictionary
// result and the order that tells results apart.

#include <gtest/gtest.h>

#include "engine/analysis/pos_names.h"
#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_pos_names.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/browsing/ud_dictionary_browsing_single_entry.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/dictionary/tests/dictionary_fixture.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/semantic_labels.h"
#include "platform/com/bstr.h"

namespace mv::testing {
namespace {

using Names = std::vector<std::u16string>;

TEST(BrowsingPOSNames, DictionaryCodesInBrowsingNames) {
    struct Case {
        const char* code;
        const char* first;
        const char* second;
        std::u16string pos;
        std::u16string subPOS;
    };
    // Codes that share a beginning can part ways: NP is a Noun but NPof is Special, and VT07e and
    // VT02 differ in the second name alone. PREP2 also depends on the two further arguments: "x"
    // with "abc1" gives Adjectivish, "x" with "abcd1" gives Adverbish, and without the first one
    // it is Unknown. The other rows pass null for both.
    const Case cases[] = {
        {"VT07e", nullptr, nullptr, u"Verb", u"Transitive/Particle/Preposition"},
        {"VT02", nullptr, nullptr, u"Verb", u"Special"},
        {"VI04", nullptr, nullptr, u"Verb", u"Intransitive/Particle/Preposition"},
        {"ADJUNCT", nullptr, nullptr, u"Special", u"Unknown"},
        {"NP", nullptr, nullptr, u"Noun", u"Unknown"},
        {"N", nullptr, nullptr, u"Noun", u"Unknown"},
        {"NPof", nullptr, nullptr, u"Special", u"Unknown"},
        {"NEG-PRN-ALL", nullptr, nullptr, u"Noun", u"Unknown"},
        {"PREP2", "x", "abc1", u"Preposition", u"Adjectivish"},
        {"PREP2", "x", "abcd1", u"Preposition", u"Adverbish"},
        {"PREP2", nullptr, "abc1", u"Preposition", u"Unknown"},
        {"ADJ04", nullptr, nullptr, u"Adjective", u"Preposition"},
        {"ADJ", nullptr, nullptr, u"Adjective", u"Plain"},
        {"ADJ02", nullptr, nullptr, u"Adjective", u"Special"},
        {"ADVP2", nullptr, nullptr, u"Adverb", u"Unknown"},
        {"NEG-LOC", nullptr, nullptr, u"Prepositional Phrase", u"Unknown"},
        {"PP4", nullptr, nullptr, u"Prepositional Phrase", u"Unknown"},
        {"SCONJ", nullptr, nullptr, u"Conjunction", u"Unknown"},
        {"VP", nullptr, nullptr, u"Special", u"Unknown"},
    };
    for (const Case& c : cases) {
        const BrowsingPOS names = BrowsingPOSNames(c.code, c.first, c.second);
        EXPECT_EQ(c.pos, names.pos) << c.code;
        EXPECT_EQ(c.subPOS, names.subPOS) << c.code;
    }
}

// Fills the atoms from the front and leaves the rest at their defaults, so an empty list makes an
// empty slot. The list must not be longer than atoms.
SemanticSlot Slot(std::initializer_list<std::int16_t> codes) {
    SemanticSlot slot;
    int i = 0;
    for (std::int16_t code : codes) slot.atoms[i++] = code;
    return slot;
}

class EntryObjectsTest : public BrowsingFixture {
protected:
    // A compiled dictionary of its own with the readings the tests look at.
    Dictionary_EX Compiled() {
        // Builds one entry, "look", with one verb reading and two paraphrases. The first has slots
        // 1 and 2 filled; the second has slot 2 alone.
        DictionarySource source;
        source.number = 5;
        FinePOSSource verb;
        verb.posCode = POSCodeOfName("VT07e");
        ParaphraseSource translation;
        translation.translation = "mitukeru";
        translation.key = 77;
        translation.semanticSlots = std::array<SemanticSlot, 3>{Slot({kSemanticLabels[0].code}),
                                                                Slot({kSemanticLabels[1].code}), Slot({})};
        verb.paraphrases.push_back(translation);
        // The same code sits in slot 2 as in the first paraphrase, but slot 1 is left empty, to
        // show that a gap hides what follows it.
        ParaphraseSource gapped;
        gapped.translation = "sagasu";
        gapped.semanticSlots = std::array<SemanticSlot, 3>{Slot({}), Slot({kSemanticLabels[1].code}), Slot({})};
        verb.paraphrases.push_back(gapped);
        // The entry takes verb by value, so both paraphrases have to be in it by now. Their order
        // here is the order in which the test walks them.
        source.entries.push_back(EntrySource{"look", {verb}});
        return OpenWritten(dir, source, CompiledFormat::k50, "own.sdej");
    }

    // Returns a null pointer when there is no result, since front() on an empty vector is
    // undefined. The count is checked with EXPECT because the function returns a value.
    static ComPtr<IDispatch> Only(std::vector<ComPtr<IDispatch>> results) {
        EXPECT_EQ(1u, results.size());
        return results.empty() ? ComPtr<IDispatch>() : results.front();
    }
};

// Taking the getter as a member pointer lets one helper read the text properties and check S_OK
// for each call.
std::u16string Text(IDictionaryLookupResultEntry* entry, HRESULT (IDictionaryLookupResultEntry::*getter)(BSTR*)) {
    Bstr text;
    EXPECT_EQ(S_OK, (entry->*getter)(text.ReleaseAndGetAddressOf()));
    return text.Str();
}

// Also expects S_OK, so an unknown slot name read through this helper has to succeed with an empty
// list.
Names Slot(IDictionaryLookupResultEntry* entry, std::u16string_view name) {
    Bstr n{name};
    Variant atoms;
    EXPECT_EQ(S_OK, entry->get_SemanticSlot(n.Get(), &atoms));
    return Texts(atoms);
}

TEST_F(EntryObjectsTest, GeneralResultOfACompiledDictionary) {
    const Dictionary_EX dictionary = Compiled();
    const FinePOS_EX reading = dictionary.Lookup("look").Current().FinePOSes().Current();
    auto paraphrases = reading.Paraphrases();
    // Taken before Next moves the iterator on to the second paraphrase.
    const Paraphrase_EX first = paraphrases.Current();
    paraphrases.Next();
    const Paraphrase_EX second = paraphrases.Current();

    ComPtr<TranslationPreferences> prefs = Preferences({});
    // One shared preferences access serves as the context for the results of a test. The
    // dictionary itself is passed separately and need not be listed in it.
    const LookupResultContext context = std::make_shared<const DecorePrefsAccess>(prefs->AsDispatch(), nullptr, true);
    const ComPtr<IDispatch> object = Only(MakeLookupResultEntry(context, dictionary, reading, first));
    const auto entry = As<IDictionaryLookupResultEntry>(object.Get());
    ASSERT_TRUE(entry);
    // The user-entry facet is what tells the two kinds of result apart: a compiled dictionary's
    // result lacks it, while both kinds offer learning data.
    EXPECT_FALSE(As<IDictionaryLookupResultEntry_UDEntry>(object.Get()));
    EXPECT_TRUE(As<IDictionaryLookupResultEntry_LearningData>(object.Get()));

    using E = IDictionaryLookupResultEntry;
    EXPECT_EQ(u"Verb", Text(entry.Get(), &E::get_SourcePartOfSpeech));
    EXPECT_EQ(u"Transitive/Particle/Preposition", Text(entry.Get(), &E::get_SourceSubPartOfSpeech));
    // The translation side repeats the names of the source side. Both come from the reading's code
    // VT07e, which the table test above maps to the same pair.
    EXPECT_EQ(u"Verb", Text(entry.Get(), &E::get_TranslationPartOfSpeech));
    EXPECT_EQ(u"Transitive/Particle/Preposition", Text(entry.Get(), &E::get_TranslationSubPartOfSpeech));
    // These properties answer "Unknown" with S_OK instead of failing or giving an empty text.
    for (auto getter : {&E::get_SourceInflectionPattern, &E::get_SourceGender, &E::get_SourceDialect,
                        &E::get_TranslationGender, &E::get_TranslationDialect}) {
        EXPECT_EQ(u"Unknown", Text(entry.Get(), getter));
    }
    Bstr anything{std::u16string_view(u"whatever")};
    Bstr misc;
    // An arbitrary attribute name succeeds with an empty text here, whereas the result of a user
    // dictionary answers E_NOTIMPL.
    EXPECT_EQ(S_OK, entry->get_MiscelaneousAttribute(anything.Get(), misc.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(misc.Empty());
    // This dictionary is not among the preferences' dictionaries.
    EXPECT_EQ(u"", Text(entry.Get(), &E::get_dictionaryName));

    const std::u16string label0 = SemanticAtomName(0);
    // Slot names count from 1, so "1" reads semanticSlots[0] and "2" reads semanticSlots[1].
    EXPECT_EQ(SemanticCodesToLabels({kSemanticLabels[0].code}), Slot(entry.Get(), u"1"));
    EXPECT_EQ(SemanticCodesToLabels({kSemanticLabels[1].code}), Slot(entry.Get(), u"2"));
    EXPECT_TRUE(Slot(entry.Get(), u"3").empty());
    // Slot 3 exists and is empty, but "4" and the empty name stand for no slot. They look the same
    // to the caller: S_OK and no labels.
    EXPECT_TRUE(Slot(entry.Get(), u"4").empty());
    EXPECT_TRUE(Slot(entry.Get(), u"").empty());

    // Slot 2 holds codes, but slot 1 is empty.
    const auto gapped = As<IDictionaryLookupResultEntry>(Only(MakeLookupResultEntry(context, dictionary, reading, second)).Get());
    EXPECT_TRUE(Slot(gapped.Get(), u"1").empty());
    EXPECT_TRUE(Slot(gapped.Get(), u"2").empty());
}

TEST_F(EntryObjectsTest, AResultOfAConfiguredDictionaryNamesIt) {
    ComPtr<TranslationPreferences> prefs = Preferences({});
    const LookupResultContext context = std::make_shared<const DecorePrefsAccess>(prefs->AsDispatch(), nullptr, true);
    TranslationSettings settings;
    context->GetTranslationSettings(settings);
    ASSERT_FALSE(settings.dictionaries.empty());
    // The dictionary comes from the settings of the same context, which is what lets the result
    // find its configured name. The compiled dictionary in the test above is not listed there and
    // gets an empty name.
    const Dictionary_EX system = settings.dictionaries.front();
    const FinePOS_EX reading = system.Lookup("book").Current().FinePOSes().Current();
    const auto entry = As<IDictionaryLookupResultEntry>(
        Only(MakeLookupResultEntry(context, system, reading, reading.Paraphrases().Current())).Get());
    EXPECT_EQ(u"builtin://Merovance E to J Dictionary.sdej", Text(entry.Get(), &IDictionaryLookupResultEntry::get_dictionaryName));
    EXPECT_EQ(u"Noun", Text(entry.Get(), &IDictionaryLookupResultEntry::get_SourcePartOfSpeech));
}

TEST_F(EntryObjectsTest, UserDictionaryResultsAreReadOnlyCopiesOfTheirEntries) {
    // The record is written with numbers and read back as names: part of speech 4 becomes Verb,
    // subtype 1 becomes Transitive, and AlwaysUse 1 becomes PreferredPOS 1.
    UDEntryInOSS_EX verb;
    verb.SetGrossPOS(4);
    verb.SetVerbSubtype(1);
    verb.SetSourceInflection(0, u"blorf");
    verb.SetTranslation(u"\u305f\u3079\u308b");
    verb.SetTranslationInflectionPattern(u"\u305f\u3079\u305f");
    verb.SetPostposition(0, u"\u3092");
    verb.SetSemanticSlot(0, u"automatic");
    verb.SetAlwaysUse(1);
    const std::string user = UserDictionary("results.mvuej", {verb});
    ComPtr<TranslationPreferences> prefs = Preferences({user});
    const LookupResultContext context = std::make_shared<const DecorePrefsAccess>(prefs->AsDispatch(), nullptr, true);
    TranslationSettings settings;
    context->GetTranslationSettings(settings);
    // The built-in dictionary comes first and the user dictionary follows it at index 1.
    ASSERT_EQ(2u, settings.dictionaries.size());
    const Dictionary_EX dictionary = settings.dictionaries[1];
    const ForwardIterator<Entry_EX> found = dictionary.Lookup("blorf");
    ASSERT_FALSE(found.AtEnd());
    const FinePOS_EX reading = found.Current().FinePOSes().Current();
    const ComPtr<IDispatch> object = Only(MakeLookupResultEntry(context, dictionary, reading, reading.Paraphrases().Current()));

    // COM identity: whichever facet is asked, IUnknown must be the same pointer. The result is one
    // object to its callers even with several interfaces.
    for (const IID& iid : {IID_IDispatch, IID_IDictionaryLookupResultEntry_UDEntry,
                           IID_IDictionaryLookupResultEntry_UDEntry_EJ, IID_IDictionaryLookupResultEntry,
                           IID_IDictionaryLookupResultEntry_LearningData}) {
        ComPtr<IUnknown> facet;
        ASSERT_EQ(S_OK, object->QueryInterface(iid, facet.ReleaseAndGetVoidAddressOf()));
        EXPECT_EQ(As<IUnknown>(facet.Get()).Get(), As<IUnknown>(object.Get()).Get());
    }
    const UDEntryAccess read(object.Get());
    EXPECT_EQ(u"Verb", read.SourcePartOfSpeech());
    EXPECT_EQ(u"Transitive", read.SourceSubPartOfSpeech());
    EXPECT_EQ(u"blorf", read.SourceInflection(u"Infinitive"));
    EXPECT_EQ(u"\u305f\u3079\u308b", read.TranslationInflection(u"Verb Base Form"));
    EXPECT_EQ(u"\u305f\u3079\u305f", read.TranslationInflectionPattern());
    EXPECT_EQ(u"\u3092", read.Postposition(0));
    // The slot was stored as "automatic", which is reported as no atoms at all.
    EXPECT_TRUE(read.SemanticSlot(u"1").empty());
    EXPECT_EQ(1, read.PreferredPOS());
    const auto general = As<IDictionaryLookupResultEntry>(object.Get());
    EXPECT_EQ(u"Transitive", Text(general.Get(), &IDictionaryLookupResultEntry::get_SourceSubPartOfSpeech));
    EXPECT_EQ(ToWideString(("file:///" + user).c_str()),
              Text(general.Get(), &IDictionaryLookupResultEntry::get_dictionaryName));

    // Every put is refused and changes nothing.
    const auto entry = As<IDictionaryLookupResultEntry_UDEntry_EJ>(object.Get());
    // "Noun" differs from the stored "Verb", so a put that slipped through would show when the
    // part of speech is read again below.
    Bstr text{std::u16string_view(u"Noun")};
    EXPECT_EQ(E_FAIL, entry->put_SourcePartOfSpeech(text.Get()));
    EXPECT_EQ(E_FAIL, entry->put_SourceInflection(text.Get(), text.Get()));
    EXPECT_EQ(E_FAIL, entry->put_TranslationInflectionPattern(text.Get()));
    EXPECT_EQ(E_FAIL, entry->put_SemanticSlot(text.Get(), WideStringsToBSTRArrayVariant({u"x"})));
    EXPECT_EQ(E_FAIL, entry->put_PreferredPOS(0));
    EXPECT_EQ(E_FAIL, entry->put_Postposition(0, text.Get()));
    EXPECT_EQ(E_FAIL, entry->put_SourceGender(text.Get()));
    EXPECT_EQ(u"Verb", read.SourcePartOfSpeech());
    Bstr misc;
    EXPECT_EQ(E_NOTIMPL, entry->get_MiscelaneousAttribute(text.Get(), misc.ReleaseAndGetAddressOf()));
    // Index 2 is out of range; the postpositions are numbered 0 and 1.
    EXPECT_EQ(E_INVALIDARG, entry->get_Postposition(2, misc.ReleaseAndGetAddressOf()));

    // A clone is editable and equal in content.
    ComPtr<IDispatch> clone;
    ASSERT_EQ(S_OK, entry->Clone(clone.ReleaseAndGetAddressOf()));
    // The clone is a plain user entry and no longer a look-up result, so the general result facet
    // is gone. That is also why it accepts the put that the result refused.
    EXPECT_FALSE(As<IDictionaryLookupResultEntry>(clone.Get()));
    EXPECT_EQ(S_OK, As<IDictionaryLookupResultEntry_UDEntry>(clone.Get())->put_SourcePartOfSpeech(text.Get()));
    const LookupResultKey a{0, object, dictionary.DictionaryNumber()};
    // The second key holds a fresh copy of the result, not the edited clone. Neither key is less
    // than the other, which is how the order says that two results are the same.
    const LookupResultKey b{0, UDStandaloneEntry::Create(object.Get()), dictionary.DictionaryNumber()};
    EXPECT_FALSE(LookupResultKeyLess(a, b));
    EXPECT_FALSE(LookupResultKeyLess(b, a));
}

// Wraps a record in an entry group and makes a standalone entry from it. The cast picks one
// definite IDispatch base of the group. The group is released on return, so the entry must hold by
// itself whatever it needs.
ComPtr<IDispatch> EntryOf(const UDEntryInOSS_EX& record) {
    ComPtr<COM_UDEntryGroup_EJ> group = MakeComObject<COM_UDEntryGroup_EJ>(record);
    return UDStandaloneEntry::Create(static_cast<COM_UDEntryGroup_EJ::DefaultDispatch*>(group.Get()));
}

TEST(LookupResultOrder, NumbersThenKeysOrContents) {
    const ComPtr<IDispatch> cat = EntryOf(NounRecord(u"cat", u"\u306d\u3053"));
    // A second object with the same content as cat, so that an order by address could not pass for
    // an order by content.
    const ComPtr<IDispatch> catAgain = EntryOf(NounRecord(u"cat", u"\u306d\u3053"));
    const ComPtr<IDispatch> dog = EntryOf(NounRecord(u"dog", u"\u3044\u306c"));

    struct Case {
        LookupResultKey a;
        LookupResultKey b;
        bool less;
    };
    // In the second row dog sorts after cat and key 5 after key -3, yet the result is true because
    // 10001 is below 10002. Numbers 10001 and 30000 are treated as user dictionaries and 30001 is
    // not. Equal pairs are tried in both directions, since a strict order must give false for
    // both.
    const Case cases[] = {
        {{5, nullptr, 1}, {-3, nullptr, 2}, true},         // number first
        {{5, dog, 10001}, {-3, cat, 10002}, true},         // whatever the content
        {{-1, nullptr, 1}, {1, nullptr, 1}, true},         // signed keys
        {{1, nullptr, 1}, {1, nullptr, 1}, false},
        {{0, cat, 10001}, {0, catAgain, 10001}, false},    // equal content: one result
        {{0, catAgain, 10001}, {0, cat, 10001}, false},
        {{0, cat, 10001}, {0, dog, 10001}, true},
        {{0, dog, 10001}, {0, cat, 10001}, false},
        {{9, cat, 30000}, {1, catAgain, 30000}, false},    // keys do not count for user dictionaries
        {{0, cat, 30001}, {1, dog, 30001}, true},          // not a user dictionary: keys count
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].less, LookupResultKeyLess(cases[i].a, cases[i].b)) << "case " << i;
    }
}

TEST(LookupResultOrder, ContentDetails) {
    // No atoms in slot 1 orders as the single atom "automatic".
    const ComPtr<IDispatch> none = EntryOf(NounRecord(u"cat", u"x"));
    // Starts as a copy of none, so the slot set next is the sole difference between the two.
    const ComPtr<IDispatch> automatic = UDStandaloneEntry::Create(none.Get());
    UDEntryAccess(automatic.Get()).PutSemanticSlot(u"1", {u"automatic"});
    EXPECT_FALSE(UDEntryContentLess(none.Get(), automatic.Get()));
    EXPECT_FALSE(UDEntryContentLess(automatic.Get(), none.Get()));

    // Preferred entries come after the others; then the postpositions.
    const ComPtr<IDispatch> preferred = UDStandaloneEntry::Create(none.Get());
    // The copy differs in this mark alone, so the reversed comparison below also fixes the
    // direction: unmarked entries sort first.
    UDEntryAccess(preferred.Get()).PutPreferredPOS(1);
    EXPECT_TRUE(UDEntryContentLess(none.Get(), preferred.Get()));
    EXPECT_FALSE(UDEntryContentLess(preferred.Get(), none.Get()));
    const ComPtr<IDispatch> particle = UDStandaloneEntry::Create(none.Get());
    // Sets the second postposition and leaves the first alone. The entry with no text there sorts
    // before the one that has it.
    UDEntryAccess(particle.Get()).PutPostposition(1, u"\u306b");
    EXPECT_TRUE(UDEntryContentLess(none.Get(), particle.Get()));

    // A proper prefix is smaller.
    EXPECT_TRUE(UDEntryContentLess(EntryOf(NounRecord(u"cat", u"x")).Get(), EntryOf(NounRecord(u"cats", u"x")).Get()));
}

}  // namespace
}  // namespace mv::testing
