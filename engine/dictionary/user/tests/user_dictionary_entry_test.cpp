/*
 * Checks how the groups of a user dictionary look when read as entries, readings and translations:
 * key text, template, grammar codes, semantic slots and the links between inflections. Each test
 * opens a dictionary over an empty in-memory file, adds its groups and then reads them back
 * through the engine's handles. Adding after opening works because dictionary and test share one
 * file object. The last two tests cover the named interfaces and the errors of a file that lacks
 * part of its contract.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/semantic_features.h"
#include "engine/dictionary/user/tests/fake_ud_file.h"
#include "engine/dictionary/user/user_dictionary.h"
#include "engine/dictionary/user/user_dictionary_iterators.h"

namespace mv {
namespace {

using testing_ud::FakeUDFile;
using testing_ud::GroupData;
using testing_ud::Noun;
using testing_ud::Verb;

struct Opened {
    // Must stay above dictionary: members are initialised in order of declaration, and the next
    // initialiser uses file.
    std::shared_ptr<FakeUDFile> file = std::make_shared<FakeUDFile>();
    Dictionary_EX dictionary = OpenUserDictionary(file, false);
};

// The first entry of the first group, at inflection n.
Entry_EX EntryOf(const Dictionary_EX& dictionary, int n = -1) {
    const Entry_EX first = dictionary.AllEntries().Current();
    // A negative n keeps the entry the walk starts on, which is the first filled inflection and
    // not necessarily slot 0.
    if (n < 0) return first;
    // The cast is to a reference, so an entry of another kind of dictionary throws std::bad_cast
    // instead of giving null.
    return dynamic_cast<EntryRep_EX_50UserDict&>(*first.Get()).EntryForInflection(n).Entry();
}

// The result refers into the entry's own representation, so the entry has to outlive its use.
const EntryRep_EX_50UserDict& UserRep(const Entry_EX& entry) {
    return dynamic_cast<const EntryRep_EX_50UserDict&>(*entry.Get());
}

std::string Code(const Entry_EX& entry, int i) {
    GrammarCodeFields codes;
    entry.Get()->GrammarCodes(codes, 0);
    // Copied into a string because codes is gone once the function returns.
    return codes[i];
}

TEST(UserDictionaryEntry, ShapesFollowThePartOfSpeech) {
    struct Case {
        const char* what;
        GroupData group;
        int inflection;
        const char* key;
        const char* templateName;
        const char* codes[3];  // null: not checked
    };
    GroupData pp;
    pp.grossPOS = 7;
    pp.inflections[0] = u"In spite of";
    GroupData digit;
    digit.grossPOS = 7;
    digit.inflections[0] = u"3 times";
    // Past and participle are both "made", so the text cannot tell them apart. Cases with
    // inflection 1 and 2 therefore show that the template follows the slot: TRANS_PAST against
    // TRANS_PPL_ONLY.
    GroupData withParticiple = Verb(1, {u"make", u"made", u"made", u"makes", u"making"}, u"つくる");
    // The verb subtype decides how a phrase is split. Subtype 3 turns "give up" into key "give"
    // and code "up", subtype 4 turns "put up with" into "put", "up" and "with", and subtype 7
    // keeps "give in" whole as the key. When the participle slot is empty, as for "hit", the past
    // form gets a participle template of its own.
    const Case cases[] = {
        {"phrasal verb", Verb(3, {u"give up", u"gave up", u"", u"gives up", u"giving up"}, u"あきらめる"), 0, "give",
         "TRANS_PART_INF", {nullptr, "up", ""}},
        {"verb, particle and preposition",
         Verb(4, {u"put up with", u"", u"", u"", u""}, u"我慢する"), 0, "put", "TRANS_PART_PREP_INF",
         {nullptr, "up", "with"}},
        {"intransitive with particle keeps it", Verb(7, {u"give in", u"", u"", u"", u""}, u"屈する"), 0, "give in",
         "INTR_PART_INF", {nullptr, nullptr, nullptr}},
        {"prepositional phrase", pp, 0, "In spite of", "PP", {"in_spite_of", nullptr, nullptr}},
        {"a digit first becomes q", digit, 0, "3 times", "PP", {"q_times", nullptr, nullptr}},
        {"proper noun", Noun(u"Paris", u"", u"パリ"), 0, "Paris", "UD_PN_SING", {nullptr, nullptr, nullptr}},
        {"common noun", Noun(u"apple", u"apples", u"りんご"), 1, "apples", "UD_PL_N", {nullptr, nullptr, nullptr}},
        {"past without a participle", Verb(1, {u"hit", u"hit", u"", u"hits", u"hitting"}, u"打つ"), 1, "hit",
         "UD_TRANS_PPL", {nullptr, nullptr, nullptr}},
        {"past with a participle", withParticiple, 1, "made", "TRANS_PAST", {nullptr, nullptr, nullptr}},
        {"participle", withParticiple, 2, "made", "TRANS_PPL_ONLY", {nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dictionary for each case, because EntryOf takes the first group of the walk and a
        // group left from an earlier case could come first.
        Opened opened;
        opened.file->Add(c.group);
        const Entry_EX entry = EntryOf(opened.dictionary, c.inflection);
        EXPECT_EQ(entry.KeyText(), c.key);
        // Template names are C strings, so STREQ compares their characters where EXPECT_EQ would
        // compare addresses.
        EXPECT_STREQ(UserRep(entry).TemplateName(), c.templateName);
        for (int i = 0; i < 3; ++i)
            if (c.codes[i]) {
                EXPECT_EQ(Code(entry, i), c.codes[i]) << i;
            }
    }
}

TEST(UserDictionaryEntry, ReadsTheGroupAndRefusesChanges) {
    Opened opened;
    GroupData paris = Noun(u"Paris", u"", u"パリ");
    paris.preferredPOS = 2;
    opened.file->Add(paris);
    const Entry_EX entry = EntryOf(opened.dictionary);
    const FinePOS_EX reading = entry.FinePOSes().Current();
    const Paraphrase_EX translation = reading.Paraphrases().Current();

    EXPECT_EQ(reading.POSCode(), 22);
    EXPECT_EQ(reading.Priority(), 5);
    EXPECT_EQ(translation.Translation(), "\x83p\x83\x8a");  // パリ in code page 932
    EXPECT_EQ(translation.TranslationKey(), 0);
    EXPECT_EQ(entry.Get()->KeyPointer(), nullptr);

    SemanticSlot slots[3];
    translation.SemanticSlots(slots);
    // All three labels of this group are still "automatic", so the slots have to equal the
    // proper-noun defaults byte for byte.
    EXPECT_EQ(std::memcmp(slots, ProperNounSemanticSlots(), sizeof slots), 0);

    EXPECT_THROW(reading.EntryRep()->SetPOSCode(0, 1), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(opened.dictionary.Get()->AddEntry("x"), NotSupportedOnDictionary<Dictionary_EX>);
    EXPECT_THROW(opened.dictionary.Get()->RemoveEntry(entry), NotSupportedOnDictionary<Dictionary_EX>);
    // Read once more after the refusals: SetPOSCode has to throw before it changes the code.
    EXPECT_EQ(reading.POSCode(), 22);
}

TEST(UserDictionaryEntry, InflectionsShareTheirBaseFormAndAreOneEntry) {
    Opened opened;
    // Slot 0 is empty, so "walked" in slot 1 leads the group and serves as the base form.
    opened.file->Add(Verb(1, {u"", u"walked", u"", u"walks", u""}, u"歩く"));
    const Entry_EX third = EntryOf(opened.dictionary, 3);
    const FinePOS_EX base = third.FinePOSes().Current().BaseForm();
    EXPECT_EQ(base.Entry().KeyText(), "walked");  // the leader: inflection 1

    std::vector<std::string> forms;
    for (ForwardIterator<FinePOS_EX> it = base.InflectedForms(); !it.AtEnd(); it.Next())
        forms.push_back(it.Current().Entry().KeyText());
    // The three empty slots yield no form, so two of the five remain, in slot order.
    EXPECT_EQ(forms, (std::vector<std::string>{"walked", "walks"}));
    // "walks" and "walked" are different inflections but come from one group, and that makes them
    // the same entry.
    EXPECT_TRUE(third.IsSameEntry(base.Entry()));
}

TEST(UserDictionaryEntry, SemanticLabelsReplaceTheDefaults) {
    Opened opened;
    GroupData verb = Verb(1, {u"hire", u"", u"", u"", u""}, u"雇う");
    // A single label other than "automatic" is enough to drop the defaults for the whole group.
    verb.semantic[1] = u"human";
    opened.file->Add(verb);
    SemanticSlot slots[3];
    EntryOf(opened.dictionary).FinePOSes().Current().Paraphrases().Current().SemanticSlots(slots);
    // Slot 0 still has the label "automatic", yet it comes out empty and not filled with a
    // default.
    EXPECT_TRUE(slots[0].IsEmpty());
    EXPECT_FALSE(slots[1].IsEmpty());
}

TEST(UserDictionary, NamedInterfacesOfAUserDictionary) {
    Opened opened;
    opened.file->Add(Noun(u"apple", u"apples", u"りんご"));
    const Dictionary_EX& d = opened.dictionary;
    EXPECT_EQ(d.GetInterfaceByName("CannotBeginSentInterface_"), nullptr);
    EXPECT_EQ(d.GetInterfaceByName("AlmightyIdiomInterface_"), nullptr);
    EXPECT_EQ(d.GetLearningInterface(false), nullptr);
    EXPECT_NE(d.GetLowerCaseWordsInterface(), nullptr);
    // Two requests must give the same pointer, so the interface is kept by the dictionary and not
    // built for each call.
    EXPECT_EQ(d.GetInterfaceByName("InOrderDictionaryIteratorInterface"),
              d.GetInterfaceByName("InOrderDictionaryIteratorInterface"));
    auto* info = d.GetMiscelaneousDictionaryInfoInterface();
    ASSERT_NE(info, nullptr);
    // Entries are counted by group: "apple" and "apples" together make one.
    EXPECT_EQ(info->NumberOfEntries(), 1);
    // The info interface calls the file modifiable, while the dictionary itself, asked on the next
    // line, says it is not.
    EXPECT_TRUE(info->IsModifiable());
    EXPECT_FALSE(d.Get()->IsModifiable());
    EXPECT_TRUE(d.Get()->SubjectDomains().IsEmpty());
}

TEST(UserDictionary, AFileWithoutPartsOfTheContractAnswersNoInterface) {
    Opened opened;
    // Switched off only after opening, so it is the look-up that meets the gap.
    opened.file->hasTranslationInterface = false;
    try {
        opened.dictionary.Lookup("apple");
        FAIL();
    } catch (HRESULT result) {
        // Failures travel as a plain HRESULT, which is an integer type, so a handler for
        // std::exception would miss them.
        EXPECT_EQ(result, E_NOINTERFACE);
    }
    opened.file->hasFileInterface = false;
    EXPECT_THROW(opened.dictionary.AllEntries(), HRESULT);
}

}  // namespace
}  // namespace mv
