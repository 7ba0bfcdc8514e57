// The rewriting and composite dictionary stack over small compiled
// dictionaries, and the word-form knowledge behind it.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/affix_rules.h"
#include "engine/dictionary/case_matching.h"
#include "engine/dictionary/composite_dictionary.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/english_word_forms.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/dictionary/hyphen_rewriters.h"
#include "engine/dictionary/rewriting_dictionary.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv {
namespace {

using testing::Collect;
using testing::OpenWritten;
using testing::SimpleEntry;
using testing::TempDir;
using testing::EntrySource;
using testing::DictionarySource;

// cp932 for "again" (the re- prefix's meaning).
const std::string kAgain = "\x8d\xc4\x82\xd1";

// Builds a transitive verb with the translation akeru. The weight and the first grammar code are
// parameters because the tests compare them with what a derived reading carries.
EntrySource Verb(const std::string& headword, std::int16_t weight, const std::string& firstCode) {
    EntrySource entry = SimpleEntry(headword, "VT01", "akeru");
    entry.finePOSes[0].weight = weight;
    entry.finePOSes[0].grammarCodes[0] = firstCode;
    return entry;
}

// Collects candidate texts in the order the rules produce them, which the expected lists rely on.
std::vector<std::string> Texts(ForwardIterator<RuleApplicationResult<Entry_EX>> it) {
    std::vector<std::string> texts;
    for (; !it.AtEnd(); it.Next()) texts.push_back(it.Current().text);
    return texts;
}

// Flattens entries into their fine parts of speech, so a test can count readings however they are
// spread over entries.
std::vector<FinePOS_EX> Readings(ForwardIterator<Entry_EX> it) {
    std::vector<FinePOS_EX> all;
    for (; !it.AtEnd(); it.Next())
        for (auto fps = it.Current().FinePOSes(); !fps.AtEnd(); fps.Next()) all.push_back(fps.Current());
    return all;
}

class RewritingStack : public ::testing::Test {
protected:
    // Compiles the entries into the fixture's directory and opens the result. Two dictionaries in
    // one test need different names, or the second would be written over the first. The directory
    // is a member of the fixture, so it outlives the dictionaries that test bodies hold as locals.
    Dictionary_EX Open(std::vector<EntrySource> entries, std::uint16_t number = 50, const std::string& name = "d.sdej") {
        DictionarySource source;
        source.number = number;
        source.entries = std::move(entries);
        return OpenWritten(dir_, source, testing::CompiledFormat::k50, name);
    }
    TempDir dir_;
};

TEST(RuleSetList, FollowsTheDictionaryNumber) {
    struct Case {
        std::uint16_t number;
        const char* first;
    };
    // Number 15000 puts the pseudo-word rules in front and 500 the first-word rules; the two other
    // numbers start directly with the hyphen rules.
    const Case cases[] = {{15000, "ZXJ"}, {500, "FirstWord"}, {50, "Hyphen"}, {30001, "Hyphen"}};
    for (const auto& c : cases) {
        Dictionary_EX temporary = Dictionary_EX::CreateTemporaryDictionary();
        temporary->SetDictionaryNumber(c.number);
        const auto sets = RewriteRuleSetsForDictionary(temporary);
        // A special rule set is added to the usual five, not put in place of one, so those lists
        // have six.
        const bool extra = std::strcmp(c.first, "Hyphen") != 0;
        ASSERT_EQ(sets.size(), extra ? 6u : 5u) << c.number;
        const auto* first = sets.front().Get();
        if (std::strcmp(c.first, "ZXJ") == 0) {
            EXPECT_NE(dynamic_cast<const ZXJRewriter_EX_RewriterRuleSetRep*>(first), nullptr);
        } else if (std::strcmp(c.first, "FirstWord") == 0) {
            EXPECT_NE(dynamic_cast<const FirstWordAffix_EX_RewriterRuleSetRep*>(first), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<const HyphenRewriter_EX_RewriterRuleSetRep*>(first), nullptr);
        }
        // Counted from the back, because the extra set in front shifts the other positions. Affix
        // rules come next to last and case matching comes last in both lengths of list.
        EXPECT_NE(dynamic_cast<const Affix_EX_RewriterRuleSetRep*>(sets[sets.size() - 2].Get()), nullptr);
        EXPECT_NE(dynamic_cast<const CaseMatchingAcceptor_EX_RewriterRuleSetRep*>(sets.back().Get()), nullptr);
    }
}

TEST_F(RewritingStack, PrefixedVerbDerivesOnceAndStaysStable) {
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(Open({Verb("open", 1000, "")}));
    std::size_t first = 0;
    // A derived reading must not pile up when the same word is asked for again, so the later
    // look-ups have to return as many readings as the first.
    for (int round = 0; round < 3; ++round) {
        const auto readings = Readings(stack.Lookup("reopen"));
        if (round == 0) first = readings.size();
        ASSERT_EQ(readings.size(), first) << "look-up " << round + 1;
    }
    ASSERT_EQ(first, 1u);
    const FinePOS_EX derived = Readings(stack.Lookup("reopen")).front();
    EXPECT_EQ(derived.Entry().KeyText(), "reopen");
    EXPECT_EQ(derived.POSCode(), POSCodeOfName("VT01"));
    // The prefix costs 6144, so the base weight of 1000 becomes -5144 and the derived reading
    // ranks below one stored with the same base weight.
    EXPECT_EQ(derived.FinePOSWeight(), 1000 - 6144);
    EXPECT_EQ(derived.Priority(), 0);
    GrammarCodeFields codes;
    derived.GrammarCodes(codes);
    // Index 32 is read next, so the string must have at least 33 characters. The check is fatal to
    // keep that read inside the text.
    ASSERT_GE(std::strlen(codes[0]), 33u);
    EXPECT_EQ(codes[0][32], '1');
    const auto paraphrases = Collect(derived.Paraphrases());
    ASSERT_EQ(paraphrases.size(), 1u);
    // The meaning of the prefix is put in front of the base verb's translation, as cp932 bytes
    // with nothing between them.
    EXPECT_EQ(paraphrases[0].StoredTranslation(), kAgain + "akeru");
}

TEST_F(RewritingStack, CapitalisedWordNeedsCapitalisedBase) {
    // The base is stored only as open in lower case, so Reopen gets no reading, although reopen is
    // derived from the same entry in the test above.
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(Open({Verb("open", 0, "")}));
    EXPECT_TRUE(Readings(stack.Lookup("Reopen")).empty());
}

TEST_F(RewritingStack, WordFoundAsWrittenIsNotAnalysed) {
    // Both the base and the full word are stored. Analysis of reopen would add a second reading
    // with the prefix penalty, so exactly one reading of weight 7 shows that the direct hit ended
    // the search. The second round checks that this does not change on a repeated look-up.
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(Open({Verb("open", 0, ""), Verb("reopen", 7, "")}));
    for (int round = 0; round < 2; ++round) {
        const auto readings = Readings(stack.Lookup("reopen"));
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].FinePOSWeight(), 7);
        EXPECT_EQ(readings[0].Entry().GetDictionary().DictionaryNumber(), 50);
    }
}

TEST_F(RewritingStack, SpellingVariantFoundWithLowerWeight) {
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(Open({SimpleEntry("color", "N", "iro")}));
    for (int round = 0; round < 3; ++round) {
        const auto readings = Readings(stack.Lookup("colour"));
        ASSERT_EQ(readings.size(), 1u) << "look-up " << round + 1;
        // A spelling variant returns the stored entry under its own headword, color, and not under
        // the text asked for. That differs from a prefixed word, whose derived entry is named
        // reopen.
        EXPECT_EQ(readings[0].Entry().KeyText(), "color");
        EXPECT_EQ(readings[0].FinePOSWeight(), -4096);
        EXPECT_EQ(Collect(readings[0].Paraphrases()).front().StoredTranslation(), "iro");
    }
}

TEST_F(RewritingStack, HyphenatedWordFindsClosedAndOpenForms) {
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(
        Open({SimpleEntry("email", "N", "a"), SimpleEntry("e mail", "N", "b"), SimpleEntry("e-mail", "N", "c")}));
    std::vector<std::string> headwords;
    for (auto it = stack.Lookup("e-mail"); !it.AtEnd(); it.Next()) headwords.push_back(it.Current().KeyText());
    EXPECT_EQ(headwords, (std::vector<std::string>{"e-mail", "email", "e mail"}));
}

TEST_F(RewritingStack, RefusesChangesAndPrefixLookups) {
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(Open({}));
    // Even over an empty dictionary the wrapper throws for these calls, since it serves whole-word
    // look-ups and is not a place to store entries. The number still comes through from the
    // wrapped dictionary.
    EXPECT_THROW(stack->LookupByPrefix("a"), NotSupportedOnDictionary<Dictionary_EX>);
    EXPECT_THROW(stack->AddEntry("a"), NotSupportedOnDictionary<Dictionary_EX>);
    EXPECT_EQ(stack.GetInterfaceByName("DictionaryLearningInterface"), nullptr);
    EXPECT_EQ(stack.DictionaryNumber(), 50);
}

// Counts the look-ups that reach it.
class CountingDictionary final : public DictionaryRep_EX {
public:
    explicit CountingDictionary(Dictionary_EX inner) : inner_(std::move(inner)) {}
    std::uint16_t DictionaryNumber() override { return inner_.DictionaryNumber(); }
    void SetDictionaryNumber(std::uint16_t) override {}
    DomainSet SubjectDomains() override { return {}; }
    void SetSubjectDomains(const DomainSet&) override {}
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override {
        // Counted before the call is passed on, so a look-up that finds nothing counts as well.
        ++lookups;
        return inner_->Lookup(text, length, callback);
    }
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string&) override { return {}; }
    DictionaryInterface_* GetInterfaceByName(const std::string&) override { return nullptr; }
    bool IsModifiable() override { return false; }
    BidirectionalIterator<Entry_EX> AllEntries() override { return inner_->AllEntries(); }
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override { return inner_->AllEntriesAtEnd(); }
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX& e) override { return inner_->IteratorAtEntry(e); }
    Entry_EX AddEntry(const std::string& h) override { return inner_->AddEntry(h); }
    void RemoveEntry(const Entry_EX&) override {}
    int lookups = 0;

private:
    Dictionary_EX inner_;
};

TEST_F(RewritingStack, CompositeAsksMembersInOrderAndLazily) {
    // The second dictionary has its own number, to tell whose entry is current, and its own file
    // name. The raw pointer is kept only to read the counter; the handle made from it is passed to
    // the composite, and the test never deletes the object itself.
    auto* counting = new CountingDictionary(Open({SimpleEntry("cat", "N", "two")}, 60, "second.sdej"));
    Dictionary_EX second(counting);
    Dictionary_EX composite = Dictionary_EX::MakeComposite({Open({SimpleEntry("cat", "N", "one")}), second});
    auto it = composite.Lookup("cat");
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(it.Current().GetDictionary().DictionaryNumber(), 50);
    // Still zero while the first member's entry is current: the second member is asked only when
    // the iterator moves past the first member's results.
    EXPECT_EQ(counting->lookups, 0);
    it.Next();
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(it.Current().GetDictionary().DictionaryNumber(), 60);
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    // A prefix look-up on a composite gives an empty iterator, whereas asking for its number
    // throws, since its members here have the numbers 50 and 60.
    EXPECT_TRUE(composite.LookupPrefix("c").AtEnd());
    EXPECT_THROW(composite.DictionaryNumber(), NotSupportedOnDictionary<Dictionary_EX>);
    // A composite without members is allowed and finds nothing.
    EXPECT_TRUE(Dictionary_EX::MakeComposite({}).Lookup("cat").AtEnd());
}

TEST_F(RewritingStack, RewritingCompositeFindsPluralOfNoun) {
    EntrySource box = SimpleEntry("box", "N", "hako");
    // The plural is found through the base noun's grammar code, so the fixture's default code is
    // replaced before the entry is compiled.
    box.finePOSes[0].grammarCodes[0] = "S0000000000100";
    Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite({Open({box})});
    const auto readings = Readings(stack.Lookup("boxes"));
    ASSERT_FALSE(readings.empty());
    GrammarCodeFields codes;
    readings[0].GrammarCodes(codes);
    // The reading reached through boxes has a code field of its own, different from the one stored
    // for box. Only its first 12 characters are compared, while the translation is the stored one.
    EXPECT_EQ(std::string(codes[0]).substr(0, 12), "CCC000002031");
    EXPECT_EQ(Collect(readings[0].Paraphrases()).front().StoredTranslation(), "hako");
}

TEST(WordForms, SpellingVariants) {
    struct Case {
        const char* word;
        std::vector<std::string> variants;
    };
    // Variants are candidates only, so a caller still has to look each one up: indexes gives
    // indeges and indeces. Each differs from the word by one change, which is why colourise gives
    // colorise and colourize but not a form with both changes. Words such as rise and axes must
    // give none, though their endings resemble words that do. The order of the variants is
    // compared too.
    const Case cases[] = {
        {"travelling", {"traveling"}}, {"traveling", {"travelling"}}, {"labelled", {"labeled"}},
        {"colour", {"color"}},         {"fourth", {}},                {"realise", {"realize"}},
        {"rise", {}},                  {"cactuses", {"cacti"}},       {"fungi", {}},
        {"phalanges", {"phalanxes"}},  {"appendices", {"appendixes"}}, {"catalogue", {"catalog"}},
        {"catalog", {"catalogue"}},    {"plateaux", {"plateaus"}},    {"centre", {"center"}},
        {"centring", {"centering"}},   {"indexes", {"indeges", "indeces"}}, {"axes", {}},
        {"colourise", {"colorise", "colourize"}},
    };
    struct Collector : E_Source_Morphology_Rewriter::OutputSink {
        std::vector<std::string> seen;
        void Output(const char* text) override { seen.emplace_back(text); }
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from the cache
        for (const auto& c : cases) {
            Collector collector;
            E_Source_Morphology_Rewriter::GenerateVariants(c.word, collector);
            EXPECT_EQ(collector.seen, c.variants) << c.word << " pass " << pass;
        }
    }
    // Set to a value that no check expects, so a count of 0 shows that the call wrote it.
    unsigned count = 9;
    // A word without variants is remembered with a count of 0, so cached is not the same as having
    // variants.
    EXPECT_TRUE(variant_cache::IsCached("fourth", &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(variant_cache::IsCached("colourise", &count));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(variant_cache::IsCached("internationalisationalisers", nullptr));  // too long to keep
}

// Returns the variants in the order they were generated, as a plain list that the threaded tests
// can compare with one equality.
std::vector<std::string> VariantsOf(const char* word) {
    struct Collector : E_Source_Morphology_Rewriter::OutputSink {
        std::vector<std::string> seen;
        void Output(const char* text) override { seen.emplace_back(text); }
    } collector;
    E_Source_Morphology_Rewriter::GenerateVariants(word, collector);
    return collector.seen;
}

// Runs the work on a thread of its own, whose variant cache starts empty.
template <typename Work>
void OnFreshThread(Work work) {
    std::thread thread(work);
    // Joining before the return keeps the locals that the callers capture by reference alive while
    // the thread uses them, and makes its results visible afterwards.
    thread.join();
}

TEST(WordForms, SpellingVariantsDoNotDependOnEarlierWords) {
    // Anagrams share a cache slot; some words have several variants, some a
    // variant longer than the cache keeps, some more than it keeps.
    const std::vector<const char*> words = {
        "centre",     "recent",        "colourise",    "ourcolise", "indexes",
        "sexedni",    "colour",        "travelling",   "fourth",    "appendices",
        "internationalisationalisers", "recolourisingly", "aecolourise", "labelled", "ise"};
    // Holds the answer for each word from an empty cache. Later answers are measured against
    // these, so what an earlier word left behind shows up as a difference.
    std::vector<std::vector<std::string>> alone(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) OnFreshThread([&] { alone[i] = VariantsOf(words[i]); });
    // Positions 2 and 12 are colourise and aecolourise in the list above; inserting a word before
    // them moves these checks to other words.
    EXPECT_EQ(alone[2], (std::vector<std::string>{"colorise", "colourize"}));
    EXPECT_EQ(alone[12].size(), 3u);

    // Every word right after every other, twice over, on one thread.
    OnFreshThread([&] {
        for (std::size_t round = 0; round < 2; ++round)
            for (std::size_t before = 0; before < words.size(); ++before)
                for (std::size_t i = 0; i < words.size(); ++i) {
                    // The result is dropped on purpose. The call only leaves its word in the
                    // cache, where an anagram such as recent would occupy the slot that centre
                    // needs.
                    VariantsOf(words[before]);
                    EXPECT_EQ(VariantsOf(words[i]), alone[i]) << words[i] << " after " << words[before];
                }
    });

    // Several threads at once, each starting at another word.
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element, and the vector must keep
    // its size while they run. The counts are checked once, after the joins.
    std::vector<int> mismatches(8, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (std::size_t k = 0; k < words.size(); ++k) {
                    // The offset makes threads work on different words at the same moment: thread
                    // 3 starts at word 3 and wraps round to word 0 after word 14.
                    const std::size_t i = (k + t) % words.size();
                    if (VariantsOf(words[i]) != alone[i]) ++mismatches[t];
                }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST_F(RewritingStack, VariantLookUpIsTheSameAfterOtherWords) {
    Dictionary_EX stack = Dictionary_EX::MakeRewritingDictionary(
        Open({SimpleEntry("center", "N", "chuushin"), SimpleEntry("color", "N", "iro")}));
    // Reduces each reading to its headword and weight, for example center -4096, so that whole
    // look-ups can be compared as lists of strings.
    auto describe = [&](const char* word) {
        std::vector<std::string> seen;
        for (const FinePOS_EX& r : Readings(stack.Lookup(word)))
            seen.push_back(r.Entry().KeyText() + " " + std::to_string(r.FinePOSWeight()));
        return seen;
    };
    std::vector<std::string> centreAlone;
    std::vector<std::string> colourAlone;
    // Fresh threads give the reference answers from an empty variant cache, though the dictionary
    // stack is the same one throughout.
    OnFreshThread([&] { centreAlone = describe("centre"); });
    OnFreshThread([&] { colourAlone = describe("colour"); });
    EXPECT_EQ(centreAlone, std::vector<std::string>{"center -4096"});
    EXPECT_EQ(colourAlone, std::vector<std::string>{"color -4096"});
    OnFreshThread([&] {
        // Here recent and ourcol are anagrams of centre and colour and so compete for their cache
        // slots; colourise and centres are related words with other letters.
        for (const char* before : {"recent", "ourcol", "colourise", "centres"}) {
            describe(before);
            EXPECT_EQ(describe("centre"), centreAlone) << "after " << before;
            EXPECT_EQ(describe("colour"), colourAlone) << "after " << before;
        }
    });
}

TEST(WordForms, RegularInflection) {
    struct Case {
        const char* text;
        int kind;
        const char* expected;
    };
    // The kind chooses the ending: 3 gives a plural, 5 and 8 give -ed forms, 7 gives -ing and 23
    // puts more in front. Spelling follows the last letters, so city becomes cities but boy, with
    // a vowel before the y, becomes boys. A final consonant is not doubled, and trailing blanks
    // are dropped before the ending is added.
    const Case cases[] = {{"city", 3, "cities"}, {"boy", 3, "boys"},     {"box", 3, "boxes"},  {"y", 3, "ys"},
                          {"make", 7, "making"}, {"see", 7, "seeing"},   {"try", 5, "tried"},  {"bake", 8, "baked"},
                          {"big", 23, "more big"}, {"run  ", 7, "runing"}, {"stop", 5, "stoped"}};
    for (const auto& c : cases) EXPECT_EQ(InflectWordByRule(c.text, c.kind), c.expected) << c.text;
    // In a phrase the verb kinds 7 and 6 change the first word, and the plural kind 3 changes the
    // last one: looking after, but ice creams.
    EXPECT_EQ(InflectByRule("look after", 7), "looking after");
    EXPECT_EQ(InflectByRule("give up", 6), "gives up");
    EXPECT_EQ(InflectByRule("ice cream", 3), "ice creams");
}

TEST(RuleSets, HyphenAndPseudoWordCandidates) {
    struct Callback : MaybeAnyLongerCallback {
        int calls = 0;
        void MaybeAnyLonger() override { ++calls; }
    };
    struct Case {
        const char* text;
        std::vector<std::string> expected;
        int calls;
    };
    // Only the first hyphen is varied, so mother-in-law gives motherin-law and mother in-law. A
    // hyphen at the start, or one next to a digit as in 3-D, gives no extra candidates. The
    // pseudo-word for a hyphen is replaced by a real one, and its raw text is not offered as a
    // candidate.
    const Case cases[] = {
        {"e-mail", {"e-mail", "email", "e mail"}, 0},
        {"mother-in-law", {"mother-in-law", "motherin-law", "mother in-law"}, 0},
        {"-ish", {"-ish"}, 0},
        {"e-", {"e-"}, 1},
        {"3-D", {"3-D"}, 0},
        {"AzxqHYPHENB", {"A-B"}, 0},
        {"up - to", {"up - to", "upto", "up to"}, 0},
    };
    RuleSet<Entry_EX> hyphen = HyphenRewriter_EX_RewriterRuleSetRep::MakeRuleSet();
    for (const auto& c : cases) {
        Callback callback;
        EXPECT_EQ(Texts(hyphen.Apply(c.text, &callback)), c.expected) << c.text;
        // A text that ends in its hyphen, such as e-, could go on with more letters, so the
        // callback is told once that a longer match may exist.
        EXPECT_EQ(callback.calls, c.calls) << c.text;
    }
    EXPECT_EQ(ReplaceZXJPseudoWords("zxjOPENQhellozxjCLOSEQ"), "\"hello\"");
    // One pseudo-word stands for two hyphens, hence four for the pair. Both occurrences are
    // replaced although nothing separates them.
    EXPECT_EQ(ReplaceZXJPseudoWords("zxjDASHzxjDASH"), "----");
    EXPECT_EQ(ReplaceZXJPseudoWords("fizz"), "fizz");
}

TEST(RuleSets, AffixCandidates) {
    RuleSet<Entry_EX> suffixes = Affix_EX_RewriterRuleSetRep::MakeSuffixRules();
    RuleSet<Entry_EX> prefixes = Affix_EX_RewriterRuleSetRep::MakePrefixRules();
    // Position 0 holds the unchanged text, so the first stripped form is at position 1. The at
    // call throws if no rule applied.
    EXPECT_EQ(Texts(suffixes.Apply("boys", nullptr)).at(1), "boy");
    EXPECT_EQ(Texts(prefixes.Apply("ox", nullptr)), std::vector<std::string>{"ox"});
    // Stripping the prefix from re would leave nothing, so only the text itself remains.
    EXPECT_EQ(Texts(prefixes.Apply("re", nullptr)), std::vector<std::string>{"re"});
    const auto mac = Texts(prefixes.Apply("MacArthur", nullptr));
    ASSERT_GE(mac.size(), 2u);
    EXPECT_EQ(mac[1], "Arthur");
    EXPECT_EQ(Texts(prefixes.Apply("McCoy", nullptr)).at(1), "Coy");
    // These rules strip a suffix from the first word of a phrase and leave the rest alone, so a
    // single word such as systems gets no second candidate.
    RuleSet<Entry_EX> firstWord = FirstWordAffix_EX_RewriterRuleSetRep::MakeRules();
    EXPECT_EQ(Texts(firstWord.Apply("systems analysis", nullptr)),
              (std::vector<std::string>{"systems analysis", "system analysis"}));
    EXPECT_EQ(Texts(firstWord.Apply("systems", nullptr)), std::vector<std::string>{"systems"});
}

TEST(CaseMatching, CapitalsMayStandForLowerCase) {
    struct Case {
        const char* text;
        const char* headword;
        bool match;
    };
    // The allowance runs one way: a capital in the text may match a small letter in the headword,
    // but a small letter never matches a capital. Us therefore matches us and not US, because of
    // its second letter. The whole length must agree as well.
    const Case cases[] = {{"US", "US", true},  {"US", "us", true},    {"us", "US", false},
                          {"Us", "us", true},  {"Us", "US", false},   {"Apple", "apples", false}};
    for (const auto& c : cases) EXPECT_EQ(CaseMatches(c.text, c.headword), c.match) << c.text << "/" << c.headword;
}

TEST(GenericEntries, UnknownWordGetsEndingReadings) {
    Dictionary_EX temporary = Dictionary_EX::CreateTemporaryDictionary();
    std::vector<Paraphrase_EX> added;
    AddGenericEntriesForUnknownWord(added, "frobnicated", false, temporary);
    ASSERT_EQ(added.size(), 7u);
    // The order is part of the result. The two verb readings appear twice, at positions 1 and 2
    // and again at 3 and 4, so a verb is not unique in this list.
    const char* const expected[] = {"N", "VI01", "VT01", "VI01", "VT01", "ADJ", "ADV"};
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(added[i].Entry().KeyText(), "frobnicated");
        EXPECT_EQ(added[i].FinePOSOfParaphrase().POSCode(), POSCodeOfName(expected[i])) << i;
    }
    std::vector<Paraphrase_EX> none;
    // With the flag set to true nothing is added for the same word.
    AddGenericEntriesForUnknownWord(none, "frobnicated", true, Dictionary_EX::CreateTemporaryDictionary());
    EXPECT_TRUE(none.empty());

    std::vector<Paraphrase_EX> capital;
    // A dictionary of its own keeps these entries apart from those added for the lower-case word
    // above.
    Dictionary_EX other = Dictionary_EX::CreateTemporaryDictionary();
    AddGenericEntriesForUnknownWord(capital, "Frobnicated", false, other);
    ASSERT_EQ(capital.size(), 8u);
    // A capitalised unknown word is first treated as its lower-case form, and a last reading under
    // the spelling as written brings the total to eight.
    EXPECT_EQ(capital[0].Entry().KeyText(), "frobnicated");
    EXPECT_EQ(capital[7].Entry().KeyText(), "Frobnicated");
}

TEST(GenericEntries, FindOrAddIsExact) {
    Dictionary_EX temporary = Dictionary_EX::CreateTemporaryDictionary();
    // The first call adds the entry. The next must return that same entry instead of a second one,
    // and a spelling with another case counts as a different headword.
    Entry_EX a = FindOrAddTemporaryEntry(temporary, "apple");
    EXPECT_TRUE(FindOrAddTemporaryEntry(temporary, "apple").IsSameEntry(a));
    EXPECT_FALSE(FindOrAddTemporaryEntry(temporary, "Apple").IsSameEntry(a));
}

TEST(GenericEntries, GuessFromSuffix) {
    struct Case {
        const char* word;
        std::uint16_t mask;
        std::optional<std::string> base;
    };
    const Case cases[] = {{"happiness", 4, std::nullopt}, {"walked", 8, "walk"}, {"studies", 0, std::nullopt}};
    for (const auto& c : cases) {
        // The odd starting value shows that the mask is written even when no suffix is recognised:
        // studies must bring it to 0. A suffix can also set the mask without giving a base, as
        // happiness does.
        std::uint16_t mask = 99;
        std::optional<std::string> base;
        GuessPOSFromSuffix(mask, base, c.word);
        EXPECT_EQ(mask, c.mask) << c.word;
        EXPECT_EQ(base, c.base) << c.word;
    }
    EXPECT_FALSE(WordEndsWith("\x83s", "s"));  // trail byte of a double-byte character
    // The suffix comparison ignores case, so the capital S of GLASS matches.
    EXPECT_TRUE(WordEndsWith("GLASS", "s"));
}

}  // namespace
}  // namespace mv
