// Look-ups in compiled dictionaries: matching, order, the any-longer signal,
// the search cache and prefix look-ups.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/dictionary/compiled_dictionary.h"
#include "engine/dictionary/sjis_compare.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

using Words = std::vector<std::string>;

// Counts calls instead of setting a flag, so a signal given twice for one look-up is noticed too.
struct CountingCallback : MaybeAnyLongerCallback {
    void MaybeAnyLonger() override { ++calls; }
    int calls = 0;
};

// Deliberately not in sorted order, and with two headwords that differ just in case, so that the
// order of results comes from the index and not from the source.
DictionarySource CitySource() {
    DictionarySource source;
    for (const char* word : {"Paris", "telephone", "paris", "telegram", "tell", "apple", "zebra", "\x83\x41"}) {
        source.entries.push_back(SimpleEntry(word));
    }
    return source;
}

class CompiledLookup : public ::testing::TestWithParam<CompiledFormat> {
protected:
    // Writes the file anew on each call and opens it, which gives a dictionary with no earlier
    // searches behind it.
    Dictionary_EX Open() { return OpenWritten(dir_, CitySource(), GetParam()); }

    TempDir dir_;
};

// The spelling asked for does not influence the order: "paris" and "PARIS" both give "Paris"
// first.
TEST_P(CompiledLookup, MatchesIgnoreAsciiCaseAndKeepIndexOrder) {
    Dictionary_EX dictionary = Open();
    EXPECT_EQ(Headwords(dictionary.Lookup("paris")), (Words{"Paris", "paris"}));
    EXPECT_EQ(Headwords(dictionary.Lookup("PARIS")), (Words{"Paris", "paris"}));
    EXPECT_EQ(Headwords(dictionary.Lookup("Tell")), (Words{"tell"}));
    EXPECT_EQ(Headwords(dictionary.Lookup("\x83\x41")), (Words{"\x83\x41"}));
    // A trail byte that looks like a capital letter is not folded.
    EXPECT_TRUE(dictionary.Lookup("\x83\x61").AtEnd());
    EXPECT_TRUE(dictionary.Lookup("").AtEnd());
}

// One look-up with the number of entries and the number of signals it should give.
struct Signal {
    const char* text;
    std::size_t found;
    int calls;
};

TEST_P(CompiledLookup, SignalsWhenLongerHeadwordsMayExist) {
    const Signal cases[] = {
        {"tele", 0, 1},       // only begins headwords
        {"Paris", 2, 1},      // found: always signalled
        {"xyz", 0, 0},        // unrelated
        {"zebras", 0, 0},     // after the last headword
        {"telephones", 0, 0}, // longer than any headword it begins with
    };
    for (const Signal& c : cases) {
        // Opened anew per case, so that a row remembered from the previous text cannot affect the
        // result. The previous dictionary has gone out of scope before its file is written again.
        Dictionary_EX dictionary = Open();
        CountingCallback callback;
        EXPECT_EQ(Collect(dictionary.Lookup(c.text, &callback)).size(), c.found) << c.text;
        EXPECT_EQ(callback.calls, c.calls) << c.text;
    }
}

// Looks texts up one after the other and records what each gave.
std::vector<std::pair<Words, int>> Sequence(const Dictionary_EX& dictionary, const std::vector<std::string>& texts) {
    std::vector<std::pair<Words, int>> results;
    for (const std::string& text : texts) {
        // A new counter per text keeps the signals of one look-up apart from those of the next.
        CountingCallback callback;
        Words words = Headwords(dictionary.Lookup(text, &callback));
        results.emplace_back(words, callback.calls);
    }
    return results;
}

// Runs the texts of a sequence on one dictionary, where a search may start from the row the
// previous one left. The sequences lengthen the text, jump back to "apple", change case and go
// past the longest match. The results must equal those of a dictionary that has seen no other
// text.
TEST_P(CompiledLookup, SearchFromTheCachedRowGivesWhatAFreshSearchGives) {
    const std::vector<std::vector<std::string>> sequences = {
        {"tele", "telep", "telephone"},
        {"tele", "apple"},
        {"tele", "telegraph", "telegram", "tell"},
        {"tele", "TELEPHONE", "telephonex"},
        {"paris", "parisian", "Paris"},
    };
    for (const auto& texts : sequences) {
        Dictionary_EX cached = Open();
        auto got = Sequence(cached, texts);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The first dictionary is still open on the file in the fixture's folder, so the
            // comparison copy goes elsewhere.
            TempDir freshDir;
            Dictionary_EX fresh = OpenWritten(freshDir, CitySource(), GetParam());
            // Compares the pair, so both the words found and the number of signals must agree.
            EXPECT_EQ(got[i], Sequence(fresh, {texts[i]})[0]) << texts[i] << " after " << texts[0];
        }
    }
}

// Covers prefixes in other case, one past the last headword, one that falls between "apple" and
// "Paris", and the empty prefix, which matches the whole dictionary although an empty look-up
// finds nothing.
TEST_P(CompiledLookup, PrefixLookUps) {
    Dictionary_EX dictionary = Open();
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("tele")), (Words{"telegram", "telephone"}));
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("TEL")), (Words{"telegram", "telephone", "tell"}));
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("par")), (Words{"Paris", "paris"}));
    EXPECT_TRUE(dictionary.LookupPrefix("zz").AtEnd());
    EXPECT_TRUE(dictionary.LookupPrefix("b").AtEnd());
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("")).size(), CitySource().entries.size());

    // A copy taken before moving stays where it was.
    ForwardIterator<Entry_EX> it = dictionary.LookupPrefix("tel");
    ForwardIterator<Entry_EX> copy = it;
    it.Next();
    EXPECT_EQ(copy.Current().KeyText(), "telegram");
    EXPECT_EQ(it.Current().KeyText(), "telephone");
    EXPECT_FALSE(copy.IsSame(it));
}

// Headwords spread over many first bytes, some letters with none: every
// look-up must give what a check of each headword in turn gives, whichever
// first letter's rows the search starts in.
TEST_P(CompiledLookup, EveryFirstByteFindsWhatAFullCheckFinds) {
    // The last literal is split because a hexadecimal escape takes in as many hex digits as
    // follow, so an "a" written directly after it would become part of the escape.
    const Words headwords = {"-ish", "1st",   "Apple", "apple", "azure", "b",    "Bzz",      "m",        "Mango",
                             "mz",   "z",     "zz",    "Zebra", "{x}",   "~",    "\x83\x41", "\x88\x9f", "\x88\x9f" "a"};
    DictionarySource source;
    for (const std::string& word : headwords) source.entries.push_back(SimpleEntry(word.c_str()));
    Dictionary_EX dictionary = OpenWritten(dir_, source, GetParam());
    Words texts = headwords;
    // Adds letters that begin no headword, other spellings, neighbours of stored characters and
    // lead bytes without a trail byte.
    for (const char* more : {"APPLE", "ZZ", "ZEBRA", "a", "A", "c", "l", "n", "y", "Z", "zzz", "0", "{", "|", "\x7f",
                             "\x83", "\x83\x40", "\x83\x42", "\x88", "\x88\x9f" "A", "\xfc\xfc"})
        texts.push_back(more);
    for (const std::string& text : texts) {
        Words expected;
        bool longer = false;
        for (const std::string& word : headwords) {
            if (StrICmpSJIS(word.c_str(), text.c_str()) == 0) expected.push_back(word);
            // True for an equal headword as well, so a found text expects the signal too. For "a"
            // nothing is found, but "Apple" begins with it, so one signal is expected; for "c"
            // none is.
            if (StrNICmpSJIS(word.c_str(), text.c_str(), text.size()) == 0) longer = true;
        }
        CountingCallback callback;
        Words found = Headwords(dictionary.Lookup(text, &callback));
        // The index order differs from the order of the list above, and this test is about which
        // words are found, so both sides are sorted.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << text;
        EXPECT_EQ(callback.calls, longer ? 1 : 0) << text;
    }
}

TEST_P(CompiledLookup, EmptyDictionaryFindsNothing) {
    Dictionary_EX dictionary = OpenWritten(dir_, DictionarySource{}, GetParam());
    CountingCallback callback;
    EXPECT_TRUE(dictionary.Lookup("a", &callback).AtEnd());
    EXPECT_EQ(callback.calls, 0);
    EXPECT_TRUE(dictionary.LookupPrefix("").AtEnd());
    EXPECT_TRUE(dictionary.AllEntries().AtEnd());
    // With no entries the start and the end are the same position, so both questions are answered
    // with true.
    EXPECT_TRUE(dictionary.AllEntries().AtStart());
}

INSTANTIATE_TEST_SUITE_P(Formats, CompiledLookup, ::testing::Values(CompiledFormat::k50, CompiledFormat::k40),
                         [](const auto& info) { return info.param == CompiledFormat::k50 ? "Format50" : "Format40"; });

}  // namespace
}  // namespace mv::testing
