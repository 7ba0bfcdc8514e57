// The system dictionary the build made, read through the engine's compiled
// reader and through the rewriting stack the translation run uses.

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clientbase/ui/dictionary_credit.h"
#include "engine/analysis/pos_names.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace mv {
namespace {

// Converts the whole text in one iconv call. Input that cannot be converted is recorded as a test
// failure but does not stop the test; the caller then gets whatever was converted before the bad
// byte.
std::string Convert(const std::string& text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv moves the pointers it is given and wants them mutable, hence the copy. Four output
    // bytes for each input byte leave room for growth: a half-width katakana takes one byte in
    // code page 932 and three in UTF-8.
    std::string in = text, out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << "not convertible";
    // outLeft is what iconv did not use. One two-byte kanji gets a 12-byte buffer, fills 3 and
    // leaves 9, so the result is cut to 3 bytes.
    out.resize(out.size() - outLeft);
    return out;
}
std::string Utf8(const std::string& cp932) { return Convert(cp932, "UTF-8", "CP932"); }

// One reading copied out into plain strings, so tests can search and compare readings without
// holding the dictionary's iterators.
struct ReadingSeen {
    std::string pos;
    std::string firstTranslation;  // of its base form, UTF-8
    std::string baseHeadword;
    std::vector<std::string> translations;  // UTF-8, stored order
};

// Goes through the entries of the word and the readings within each, and keeps the order in which
// the dictionary returns them. The tests depend on that order, since they take the first reading
// or the first match. A word that is not found gives an empty list.
std::vector<ReadingSeen> Readings(const Dictionary_EX& dictionary, const std::string& word) {
    std::vector<ReadingSeen> seen;
    for (auto entry = dictionary.Lookup(word); !entry.AtEnd(); entry.Next()) {
        for (auto fp = entry.Current().FinePOSes(); !fp.AtEnd(); fp.Next()) {
            const FinePOS_EX reading = fp.Current();
            ReadingSeen r;
            r.pos = POSName(reading.POSCode());
            auto pp = reading.Paraphrases();
            // A reading may have no translation; firstTranslation then stays empty, because
            // Current is not called on an iterator at its end.
            if (!pp.AtEnd()) r.firstTranslation = Utf8(pp.Current().StoredTranslation());
            // The iterator has not moved yet, so the first translation goes into the list as well.
            for (; !pp.AtEnd(); pp.Next()) r.translations.push_back(Utf8(pp.Current().StoredTranslation()));
            // A reading that is not inflected names its own headword here: "the" gives "the",
            // while "was" gives "be".
            r.baseHeadword = reading.BaseForm().Entry().KeyText();
            seen.push_back(r);
        }
    }
    return seen;
}

// Shares one opened dictionary among the tests of the suite, so the file is opened once instead of
// before each test. Tests should only read from it, since a change would be seen by the tests that
// run after.
class SystemDictionary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dictionary_ = new Dictionary_EX(OpenCompiledDictionaryFile(MV_SYSDICT_FILE)); }
    static void TearDownTestSuite() {
        delete dictionary_;
        // Cleared so that no dangling pointer remains between the end of the suite and a later
        // set-up.
        dictionary_ = nullptr;
    }
    static Dictionary_EX* dictionary_;
};
Dictionary_EX* SystemDictionary::dictionary_ = nullptr;

TEST_F(SystemDictionary, CommonWordsHaveTheirReadingsAndUsualTranslationFirst) {
    struct Case {
        const char* word;
        const char* pos;
        const char* firstTranslation;  // "" when the reading is an inflected form
        const char* base;
    };
    // A word may appear once for each part of speech: "book" is checked as N with one translation
    // and as VT01 with another.
    const Case cases[] = {
        {"the", "ART", "{その}", "the"},
        {"a", "ART", "{ある}", "a"},
        {"be", "BE", "{であ}r-", "be"},
        {"was", "BE", "{であ}r-", "be"},
        {"been", "BE", "{であ}r-", "be"},
        {"have", "HAVE", "{た}", "have"},
        {"have", "VT01", "{持}t-", "have"},
        {"go", "VI01", "{行}k-", "go"},
        {"went", "VI01", "{行}k-", "go"},
        {"give", "VT02", "{あげ}-", "give"},
        {"think", "VT16", "{思}w-", "think"},
        {"want", "VT04", "{欲しが}r-", "want"},
        {"give up", "VT07", "{諦め}-", "give up"},
        {"book", "N", "{本}", "book"},
        {"book", "VT01", "{予約}su-", "book"},
        {"beautiful", "ADJ", "{美し}-", "beautiful"},
        {"quickly", "ADV", "{速く}", "quickly"},
        {"Tokyo", "N", "{東京}", "Tokyo"},
        {"in", "PREP", "{で}", "in"},
        {"because", "CONJbecause", "{ので}", "because"},
        {"abandoned", "VT01", "{捨て}-", "abandon"},  // beyond the first thousand words
        {"headquarters", "N", "{本部}", "headquarters"},
        {"wealthy", "ADJ", "{裕福}", "wealthy"},
        {"eventually", "ADV", "{結局}", "eventually"},
    };
    for (const Case& c : cases) {
        const auto readings = Readings(*dictionary_, c.word);
        // Stops at the first reading with that part of speech, so when a word has several of the
        // same kind, the one stored first must carry the expected translation.
        auto it = std::find_if(readings.begin(), readings.end(), [&](const ReadingSeen& r) { return r.pos == c.pos; });
        // Fatal, because the checks below dereference the iterator.
        ASSERT_NE(it, readings.end()) << c.word << " has no " << c.pos << " reading";
        EXPECT_EQ(it->firstTranslation, c.firstTranslation) << c.word << " as " << c.pos;
        EXPECT_EQ(it->baseHeadword, c.base) << c.word << " as " << c.pos;
    }
}

TEST_F(SystemDictionary, TheUsualReadingOfAWordComesFirst) {
    // "book" is a noun before it is a verb; "go" a verb.
    EXPECT_EQ(Readings(*dictionary_, "book").front().pos, "N");
    EXPECT_EQ(Readings(*dictionary_, "go").front().pos, "VI01");
}

TEST_F(SystemDictionary, InflectedFormsFindTheirBaseReadingsThroughTheRewritingStack) {
    // Built over the same dictionary, so forms that are not stored can still be found by rule,
    // while stored ones are answered from the file.
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite({*dictionary_});
    struct Case {
        const char* form;
        const char* base;
        const char* pos;
    };
    const Case cases[] = {
        {"tables", "table", "N"},        // plural rule of the morphology
        {"cities", "city", "N"},         // ies -> y
        {"went", "go", "VI01"},          // stored irregular form
        {"ate", "eat", "VT01"},
        {"is", "be", "BE"},
        {"has", "have", "HAVE"},
        {"translated", "translate", "VT01"},  // stored regular form
        {"children", "child", "N"},
        {"better", "good", "ADJ"},
    };
    for (const Case& c : cases) {
        // A form reaches its base when it carries the base reading's
        // translations in their order, the usual one first (rule-derived
        // readings are copies in the stack's own temporary dictionary, stored
        // forms link to the base itself).
        const auto bases = Readings(*dictionary_, c.base);
        // The expected reading comes from the plain dictionary and the form's readings from the
        // stack, so the comparison shows what the rewriting adds.
        auto base = std::find_if(bases.begin(), bases.end(), [&](const ReadingSeen& r) { return r.pos == c.pos; });
        // Must hold before the search below, whose lambda dereferences base.
        ASSERT_NE(base, bases.end()) << c.base;
        const auto readings = Readings(stack, c.form);
        // Part of speech alone is not enough, as a form can have a reading of the same kind that
        // belongs to another word. Comparing the full list of translations tells them apart.
        auto it = std::find_if(readings.begin(), readings.end(), [&](const ReadingSeen& r) {
            return r.pos == c.pos && r.translations == base->translations;
        });
        EXPECT_NE(it, readings.end()) << c.form << " does not reach " << c.base << " as " << c.pos;
    }
}

TEST_F(SystemDictionary, EveryTranslationIsStoredInTheBracedForm) {
    // A plain dictionary form ("食べる") would be inflected a second time. A
    // name written as it is (Python, SQL, the program tar) stores the marker that repeats it.
    std::size_t translations = 0;
    // Names are counted in translations too, since that counter goes up before the marker is
    // tested.
    std::size_t names = 0;
    // Holds a few samples for the failure message; being a set, it lists a repeated word and text
    // once.
    std::set<std::string> bad;
    for (auto entry = dictionary_->AllEntries(); !entry.AtEnd(); entry.Next()) {
        for (auto fp = entry.Current().FinePOSes(); !fp.AtEnd(); fp.Next()) {
            for (auto pp = fp.Current().Paraphrases(); !pp.AtEnd(); pp.Next()) {
                const std::string text = pp.Current().StoredTranslation();
                ++translations;
                const std::string key = entry.Current().KeyText();
                // Wraps a character test from the C library for use on char. The cast matters
                // because these functions are undefined for negative values, which bytes above 127
                // can be where char is signed.
                const auto is = [](int (*test)(int)) {
                    return [test](char c) { return test(static_cast<unsigned char>(c)) != 0; };
                };
                // The marker is accepted for a key with a capital, such as "Python", or one made
                // of letters and digits alone, such as "tar". A lower-case key with a hyphen falls
                // through and fails the brace check. The test for an empty key is needed because
                // all_of is true on an empty range.
                if (text == "zxqUSE_SURFACE_FORM" && !key.empty() &&
                    (std::any_of(key.begin(), key.end(), is(std::isupper)) ||
                     std::all_of(key.begin(), key.end(), is(std::isalnum)))) {
                    ++names;
                    continue;
                }
                const auto close = text.find('}');
                // Braces alone do not suffice: the conjugation class and the translation key must
                // be set as well. "{食べ}-" with both passes, while "食べる" fails at its first
                // character.
                if (text.empty() || text[0] != '{' || close == std::string::npos || pp.Current().ConjugationClass() == 0 ||
                    pp.Current().TranslationKey() == 0) {
                    if (bad.size() < 5) bad.insert(entry.Current().KeyText() + " " + Utf8(text));
                }
            }
        }
    }
    // Without these lower bounds an empty or badly cut dictionary would pass, because no bad
    // translation would be found in it.
    EXPECT_GT(translations, 200000u);
    EXPECT_GT(names, 100u);
    // The message is evaluated only on failure, when the set has an element to show.
    EXPECT_TRUE(bad.empty()) << *bad.begin();
}

TEST_F(SystemDictionary, AnswersTheSentenceEndListsAndIdioms) {
    EXPECT_TRUE(dictionary_->GetCannotEndSentInterface()->Contains("Mr."));
    EXPECT_TRUE(dictionary_->GetCannotEndSentInterface()->Contains("the"));
    // The counter-example: a list that said yes to every word would pass the two checks above.
    EXPECT_FALSE(dictionary_->GetCannotEndSentInterface()->Contains("house"));
    EXPECT_TRUE(dictionary_->GetCanUseUpPeriodInterface()->Contains("etc."));
    EXPECT_TRUE(dictionary_->GetSingleWordsWithPeriodsInterface()->Contains("e.g."));
    EXPECT_TRUE(dictionary_->GetLowerCaseWordsInterface()->Contains("The"));
    EXPECT_TRUE(dictionary_->GetGrammaticalFormWordsInterface()->Contains("of"));
    AlmightyIdiomInterface_* idioms = dictionary_->GetAlmightyIdiomInterface();
    ASSERT_NE(idioms, nullptr);
    const auto* exclamations = idioms->IdiomsForPunctuation(u"!");
    // Stops the test before the list is dereferenced.
    ASSERT_NE(exclamations, nullptr);
    EXPECT_TRUE(std::any_of(exclamations->begin(), exclamations->end(),
                            [](const IdiomRecord& idiom) { return idiom.text == "Yahoo!" && idiom.value == 5; }));
}

TEST_F(SystemDictionary, IsTheGeneralDictionary) {
    // Technical dictionaries use 100-997 and get rules of their own.
    EXPECT_EQ(dictionary_->DictionaryNumber(), 1);
}

// The about boxes send the user to a file by name: the build must write it
// beside the dictionary, with the notice of every source the credit names.
TEST(SystemDictionaryLicences, TheFileTheAboutBoxesNameHoldsEverySourcesNotice) {
    const std::string credit = client::kDictionaryCredit;
    // The credit must quote the file name in Japanese brackets, exactly as the constant spells it,
    // so that the name shown to users and the name on disk cannot drift apart.
    EXPECT_NE(credit.find(std::string("「") + client::kDictionaryLicencesFile + "」"), std::string::npos) << credit;
    const auto path = std::filesystem::path(MV_SYSDICT_FILE).parent_path() / client::kDictionaryLicencesFile;
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    // Read whole, as each notice is searched for separately and may stand anywhere in the file.
    text << file.rdbuf();
    // The two columns are looked up in different texts: "compdic (EDRDG)" in the credit line,
    // "EDRDG General Dictionary Licence" in the licence file.
    const struct {
        const char* credited;  // as the about boxes name the source
        const char* notice;    // in the source's copyright notice
    } sources[] = {
        {"EDICT", "Electronic Dictionary Research and Development Group"},
        {"compdic (EDRDG)", "EDRDG General Dictionary Licence"},
        {"FreeDict", "Upstream-Name: FreeDict"},
        {"WordNet", "Princeton University"},
    };
    // Neither check is fatal, so one run reports every source that lacks its credit or its notice.
    for (const auto& s : sources) {
        EXPECT_NE(credit.find(s.credited), std::string::npos) << s.credited;
        EXPECT_NE(text.str().find(s.notice), std::string::npos) << s.notice;
    }
}

}  // namespace
}  // namespace mv
