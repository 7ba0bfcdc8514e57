// The browsing vocabulary as the schema object publishes it.

#include <gtest/gtest.h>

#include "engine/browsing/dictionary_browsing_schema.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/userdict/semantic_labels.h"
#include "platform/com/bstr.h"

namespace mv::testing {
namespace {

using Names = std::vector<std::u16string>;
using ListGetter = HRESULT (IDictionaryBrowsingSchema::*)(BSTR, VARIANT*);

// gtest builds a new fixture for each test, so no test sees a schema object that another has used.
// The helpers turn one COM call each into a plain value and expect S_OK on the way.
class SchemaTest : public ::testing::Test {
protected:
    // The list getters share one signature, so a member pointer lets a table of cases drive them.
    // S_OK is expected for unknown names too: they give an empty list, not an error. The check is
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    Names List(ListGetter getter, std::u16string_view argument) {
        Bstr a{argument};
        Variant value;
        EXPECT_EQ(S_OK, (schema.Get()->*getter)(a.Get(), &value));
        return Texts(value);
    }
    Names Vector(HRESULT (IDictionaryBrowsingSchema::*getter)(VARIANT*)) {
        Variant value;
        EXPECT_EQ(S_OK, (schema.Get()->*getter)(&value));
        return Texts(value);
    }
    LONG Shown(HRESULT (IDictionaryBrowsingSchema::*getter)(BSTR, LONG*), std::u16string_view name) {
        Bstr n{name};
        // Starts at a value that neither expected answer has, so a getter that returns S_OK
        // without writing cannot pass for 0 or 1.
        LONG shown = -1;
        EXPECT_EQ(S_OK, (schema.Get()->*getter)(n.Get(), &shown));
        return shown;
    }

    ComPtr<IDictionaryBrowsingSchema> schema = As<IDictionaryBrowsingSchema>(DictionaryBrowsingSchema::Create().Get());
};

TEST_F(SchemaTest, NameListsPerPartOfSpeech) {
    struct Case {
        ListGetter getter;
        std::u16string_view pos;
        Names names;
    };
    // The lists are compared as vectors, so order and repeats count: Adjective Past stands both
    // third and fifth among the translation names of Adjective. Part-of-speech names are
    // case-sensitive: Noun gives two inflections, noun gives none. Slot names are numbers from 1
    // up to what the part of speech has: three for Verb, two for Adjective, one for Preposition,
    // none for Adverb.
    const Case cases[] = {
        {&IDictionaryBrowsingSchema::get_TranslationInflectionNames, u"Adjective",
         {u"Adjective Base Form", u"Adjective Present", u"Adjective Past", u"Adjective Attributive", u"Adjective Past",
          u"Adjective Negative", u"Adjective Past Negative"}},
        {&IDictionaryBrowsingSchema::get_TranslationInflectionNames, u"Verb",
         {u"Verb Base Form", u"Verb Present", u"Past", u"Verb Negative", u"Verb TE Form", u"Verb Causative",
          u"Verb Passive"}},
        {&IDictionaryBrowsingSchema::get_TranslationInflectionNames, u"Prepositional Phrase",
         {u"Prepositional Phrase Base Form", u"Prepositional Phrase Past"}},
        {&IDictionaryBrowsingSchema::get_TranslationInflectionNames, u"Pronoun", {}},
        {&IDictionaryBrowsingSchema::get_SourceInflectionNames, u"Noun", {u"Singular", u"Plural"}},
        {&IDictionaryBrowsingSchema::get_SourceInflectionNames, u"noun", {}},
        {&IDictionaryBrowsingSchema::get_SourceInflectionNames, u"Verb",
         {u"Infinitive", u"Past", u"Past Participle", u"3rd Person", u"Present Participle"}},
        {&IDictionaryBrowsingSchema::get_SourceInflectionNames, u"Special", {u"Special POS"}},
        {&IDictionaryBrowsingSchema::get_SemanticSlotNames, u"Verb", {u"1", u"2", u"3"}},
        {&IDictionaryBrowsingSchema::get_SemanticSlotNames, u"Adjective", {u"1", u"2"}},
        {&IDictionaryBrowsingSchema::get_SemanticSlotNames, u"Preposition", {u"1"}},
        {&IDictionaryBrowsingSchema::get_SemanticSlotNames, u"Special", {}},
        {&IDictionaryBrowsingSchema::get_SemanticSlotNames, u"Adverb", {}},
    };
    for (const Case& c : cases) {
        // Narrowing each char16_t to char keeps the label readable because these names are plain
        // ASCII.
        EXPECT_EQ(c.names, List(c.getter, c.pos)) << std::string(c.pos.begin(), c.pos.end());
    }
}

TEST_F(SchemaTest, PartOfSpeechVectorsAndLanguages) {
    const Names pos{u"Noun",        u"Verb",        u"Adjective",           u"Adverb",
                    u"Preposition", u"Conjunction", u"Prepositional Phrase", u"Special"};
    EXPECT_EQ(pos, Vector(&IDictionaryBrowsingSchema::get_SourcePOSVector));
    EXPECT_EQ(pos, Vector(&IDictionaryBrowsingSchema::get_TranslationPOSVector));
    const Names atoms = Vector(&IDictionaryBrowsingSchema::get_SemanticAtomNames);
    // An ASSERT, so that a wrong count leaves the test before front() reads the list.
    ASSERT_EQ(static_cast<std::size_t>(SemanticAtomCount()), atoms.size());
    EXPECT_EQ(SemanticAtomName(0), atoms.front());
    Bstr language;
    ASSERT_EQ(S_OK, schema->get_SourceLanguage(language.ReleaseAndGetAddressOf()));
    EXPECT_EQ(language.View(), u"English");
    ASSERT_EQ(S_OK, schema->get_TranslationLanguage(language.ReleaseAndGetAddressOf()));
    EXPECT_EQ(language.View(), u"Japanese");
}

TEST_F(SchemaTest, InflectionsShownByDefault) {
    // The translation side tells names apart, by case as well: Past is shown, past is not. The
    // source side answers 1 even for a text that is no inflection name.
    EXPECT_EQ(0, Shown(&IDictionaryBrowsingSchema::get_TranslationInflectionNamePreferredShown, u"Verb Negative"));
    EXPECT_EQ(1, Shown(&IDictionaryBrowsingSchema::get_TranslationInflectionNamePreferredShown, u"Past"));
    EXPECT_EQ(1, Shown(&IDictionaryBrowsingSchema::get_TranslationInflectionNamePreferredShown, u"Special POS"));
    EXPECT_EQ(0, Shown(&IDictionaryBrowsingSchema::get_TranslationInflectionNamePreferredShown, u"past"));
    EXPECT_EQ(1, Shown(&IDictionaryBrowsingSchema::get_SourceInflectionNamePreferredShown, u"anything at all"));
}

TEST_F(SchemaTest, AnswersThroughDispatchAndRefusesNullOutPointers) {
    Variant result;
    // The late-bound call by name must give the same two names as the direct call does in the
    // table test.
    ASSERT_EQ(S_OK, InvokeByName(schema.Get(), u"SourceInflectionNames", {Variant(u"Noun")}, &result));
    EXPECT_EQ((Names{u"Singular", u"Plural"}), Texts(result));
    Bstr pos{std::u16string_view(u"Noun")};
    // The part of speech is a valid one, so the null out pointer is the only reason left to
    // refuse.
    EXPECT_EQ(E_POINTER, schema->get_SourceInflectionNames(pos.Get(), nullptr));
    EXPECT_EQ(E_POINTER, schema->get_SourceLanguage(nullptr));
}

}  // namespace
}  // namespace mv::testing
