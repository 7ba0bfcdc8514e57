/*
 * Checks how stored Japanese translations, a braced stem plus a romanised ending such as {書}k-,
 * become readable word forms, first through the conjugation rule tables and then through the
 * inflection functions that take a form name or a part of speech. One test compiles a small
 * dictionary and reads a word back, so the same conversion is seen from the reader's side. The
 * remaining tests cover the dropping of trailing words from a phrase and the file helpers that
 * turn short reads, writes and seeks into exceptions. Japanese literals go through Sjis on the way
 * in and Utf8 on the way out, because the engine works on cp932 bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/analysis/pos_names.h"
#include "engine/base/file_exceptions.h"
#include "engine/dictionary/checked_file_io.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/japanese_conjugation.h"
#include "engine/dictionary/japanese_inflection.h"
#include "engine/dictionary/tests/dictionary_fixture.h"
#include "engine/dictionary/trailing_words.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using testing::Sjis;
using testing::Utf8;
using testing::TempDir;

// Zero is the code for an unknown name. The check is non-fatal, so a misspelt name is reported and
// the calling test still runs on with code 0.
int Category(const char* name) {
    const int code = JapaneseCategoryCode(name);
    EXPECT_NE(0, code) << name;
    return code;
}

TEST(JapaneseConjugationTest, ClassNames) {
    // A class name is found only with its leading colon; without it the result is 0, which is also
    // the index whose name is empty.
    EXPECT_EQ(54, JapaneseConjugationClassIndex(":VCk"));
    EXPECT_EQ(0, JapaneseConjugationClassIndex("VCk"));
    EXPECT_EQ(1, JapaneseConjugationClassIndex(":ADJ"));
    EXPECT_EQ(63, JapaneseConjugationClassIndex(":CONJ"));
    EXPECT_STREQ("VCk", JapaneseConjugationClassName(54));
    EXPECT_STREQ("", JapaneseConjugationClassName(0));
    EXPECT_STREQ("", JapaneseConjugationClassName(64));
    // Classes and categories are numbered differently, so 48 becomes 192 and 47 becomes 134. A
    // number outside the classes comes back unchanged.
    EXPECT_EQ(192, JapaneseConjugationClassToCategory(48)) << "VV";
    EXPECT_EQ(134, JapaneseConjugationClassToCategory(47)) << "N";
    EXPECT_EQ(99, JapaneseConjugationClassToCategory(99)) << "no such class: the number itself";
}

TEST(JapaneseConjugationTest, ConjugateJapaneseForm) {
    struct Case {
        const char* text;
        int table;
        const char* category;
        const char* expected;  // "" = no rule
    };
    // The letter after the closing brace picks the ending within the class: {待}t- under VCt swaps
    // t- for つ and keeps the stem 待. The table must hold rules for the class too, so the verb
    // table 3 refuses ADJ even for a well-formed stem.
    const Case cases[] = {
        {"{書}k-", 3, "VCk", "{書}く"},
        {"{行}k-", 3, "VCik", "{行}く"},
        {"{食べ}-", 3, "VV", "{食べ}る"},
        {"{来}-", 3, "Vku", "{来}る"},
        {"{勉強}su-", 3, "Vsu", "{勉強}する"},
        {"{感}zu-", 3, "Vzu", "{感}ずる"},
        {"{待}t-", 3, "VCt", "{待}つ"},
        {"{高}-", 0, "ADJ", "{高}い"},
        {"{静か}", 0, "NAna", "{静か}な"},
        {"{す}-beki", 0, "NAbeki", "{す}べき"},
        {"{関係が} ar-", 0, "VADJcr", "{関係が}ある"},
        {"{本}", 2, "N", "{本}"},
        {"{書}k-", 3, "ADJ", ""},     // no rule of that class in the verb table
        {"kak-", 3, "VCk", ""},       // the ending must follow the stem's brace
        {"{書}x-", 3, "VCk", ""},
        {"{書}k-", -1, "VCk", ""},
        {"{書}k-", 255, "VCk", ""},
        {"", 3, "VCk", ""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty string shows that a failed call clears the output instead of
        // leaving the old text in it.
        std::string out = "old";
        const int result = ConjugateJapaneseForm(Sjis(c.text), c.table, Category(c.category), out);
        EXPECT_EQ(*c.expected ? 0 : kNoConjugationRule, result) << c.text << " " << c.category;
        EXPECT_EQ(c.expected, Utf8(out)) << c.text << " " << c.category;
    }
    std::string out;
    EXPECT_EQ(kNoConjugationRule, ConjugateJapaneseForm("{x}-", 0, 9999, out)) << "a category outside the table";
    // In cp932 the byte 0x82 opens a double-byte character and takes the following 0x7D as its
    // second half, so the search for the closing brace must step by characters, not bytes.
    EXPECT_EQ(kNoConjugationRule, ConjugateJapaneseForm("\x82}-", 0, Category("ADJ"), out))
        << "a brace that is a trail byte is no brace";
}

TEST(JapaneseConjugationTest, RuleTablesHoldTheirItems) {
    int items = 0;
    // Tables 0 and 3 hold 56 and 30 of the 92 rules, which leaves 6 for all the other tables
    // together. A rule added to any table changes this sum.
    for (int t = 0; t < kConjugationRuleTableCount; ++t) items += JapaneseConjugationRuleTable(t).itemCount;
    EXPECT_EQ(92, items);
    EXPECT_EQ(56, JapaneseConjugationRuleTable(0).itemCount);
    EXPECT_EQ(30, JapaneseConjugationRuleTable(3).itemCount);
    EXPECT_THROW(JapaneseConjugationRuleTable(7), std::out_of_range);
    // A number without a record, such as 2, gives null, so a caller has to test the pointer before
    // it reads formCount.
    ASSERT_NE(nullptr, JapaneseConjugationTableRecord(0x7F000001));
    EXPECT_EQ(42, JapaneseConjugationTableRecord(1)->formCount);
    EXPECT_EQ(nullptr, JapaneseConjugationTableRecord(2));
}

TEST(JapaneseInflectionTest, StripMarkers) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A hyphen followed by a known marker goes together with that marker and its digit: tabe-MO2ru
    // loses -MO2 and leaves taberu. Q and N are kept as sounds of the word, and text inside braces
    // is not examined. Another capital, as in kaUta, makes the whole result empty rather than
    // partly stripped.
    const Case cases[] = {
        {"kaQta", "kaQta"}, {"tabe-MO2ru", "taberu"}, {"tabe-MOru", "taberu"}, {"Xyz", ""},
        {"xxabc", ""},      {"ka-Nda", ""},           {"kaUta", ""},           {"kaNde", "kaNde"},
        {"Qta", "Qta"},     {"{ABC}", "{ABC}"},       {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, StripJapaneseMorphologyMarkers(c.text)) << c.text;
}

TEST(JapaneseInflectionTest, InflectJapaneseWord) {
    struct Case {
        const char* romanised;
        const char* category;
        int kind;
        const char* form;
        const char* expected;
    };
    // An empty form name asks for the dictionary form, and an unknown name falls back to it, so
    // たべる comes out for both. The hoN row has no braces: its romanised text is turned into kana as
    // a whole.
    const Case cases[] = {
        {"{たべ}-", "VV", 3, "Past", "たべた"},
        {"{たべ}-", "VV", 3, "", "たべる"},
        {"{たべ}-", "VV", 3, "NoSuchForm", "たべる"},
        {"{泳}g-", "VCg", 3, "Past", "泳いだ"},
        {"{泳}g-", "VCg", 3, "", "泳ぐ"},
        {"{買}w-", "VCw", 3, "Cohort", "買おう"},
        {"{買}w-", "VCw", 3, "Passive", "買われ"},
        {"{行}k-", "VCik", 3, "Cont", "行って"},
        {"{勉強}su-", "Vsu", 3, "Past", "勉強した"},
        {"{高}-", "ADJ", 0, "", "高い"},
        {"{高}-", "ADJ", 0, "Past", "高かった"},
        {"{静か}", "NAna", 0, "Present-P", "静かです"},
        {"{本}", "N", 2, "", "本"},
        {"hoN", "N", 2, "", "ほん"},
        {"{早}ku", "ADV", 1, "", "早く"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Utf8(InflectJapaneseWord(Sjis(c.romanised), Category(c.category), c.kind, c.form)))
            << c.romanised << " " << c.form;
}

TEST(JapaneseInflectionTest, InflectForPartOfSpeech) {
    // These results are the kind numbers that InflectJapaneseWord takes: 3 for verbs, 2 for nouns,
    // 0 for adjectives and 1 for adverbs. 255 means that the part of speech has no kind.
    EXPECT_EQ(3, JapaneseWordKindOfPOS(POSCodeOfName("VT01")));
    EXPECT_EQ(2, JapaneseWordKindOfPOS(POSCodeOfName("N")));
    EXPECT_EQ(0, JapaneseWordKindOfPOS(POSCodeOfName("ADJ")));
    EXPECT_EQ(1, JapaneseWordKindOfPOS(POSCodeOfName("ADV")));
    EXPECT_EQ(255, JapaneseWordKindOfPOS(20000));

    const int vt01 = POSCodeOfName("VT01");
    EXPECT_EQ("書く", Utf8(InflectJapaneseForPOS(Sjis("{書}k-"), Category("VCk"), vt01)));
    EXPECT_EQ("食べる", Utf8(InflectJapaneseForPOS(Sjis("食べる"), Category("VV"), vt01)))
        << "a translation written in Japanese is its own dictionary form";
    // Text that the marker stripping rejects gives an empty string here, not the raw input.
    EXPECT_EQ("", InflectJapaneseForPOS("Xyz", Category("N"), POSCodeOfName("N")));
    EXPECT_EQ(Sjis("食"), StripJapaneseMorphologyMarkers(Sjis("食"))) << "食 ends in the byte 'H', no letter";
    EXPECT_EQ("", InflectJapaneseForPOS("", Category("N"), POSCodeOfName("N")));
}

TEST(JapaneseInflectionTest, CompiledDictionariesGiveTheDictionaryForm) {
    TempDir dir;
    testing::DictionarySource source;
    testing::EntrySource write = testing::SimpleEntry("write", "VT01", Sjis("{書}k-"));
    // The class is stored as a category code beside the translation; without it the reader could
    // not tell which rule completes the stem.
    write.finePOSes[0].paraphrases[0].conjugationClass = Category("VCk");
    source.entries.push_back(write);
    Dictionary_EX dictionary = testing::OpenWritten(dir, source);
    ForwardIterator<Entry_EX> entries = dictionary.Lookup("write");
    ASSERT_FALSE(entries.AtEnd());
    Paraphrase_EX paraphrase = entries.Current().FinePOSes().Current().Paraphrases().Current();
    // The stored text stays as it was compiled, and the conjugation happens when Translation is
    // called.
    EXPECT_EQ("{書}k-", Utf8(paraphrase.StoredTranslation()));
    EXPECT_EQ("書く", Utf8(paraphrase.Translation()));
}

TEST(TrailingWordsTest, DropsTheSubtypesWords) {
    struct Case {
        const char* text;
        int grossPOS, adjective, verb;
        const char* expected;
    };
    // The gross part of speech selects which subtype counts: 4 uses the verb column, 1 the
    // adjective column, and 2 neither, so look up stays whole there. The subtype then says how
    // many words go: verb subtype 2 turns look up into look, 4 cuts two words from put up with,
    // and 6 cuts only the last of give in to.
    const Case cases[] = {
        {"look up", 4, 0, 2, "look"},     {"put up with", 4, 0, 4, "put"}, {"look", 4, 0, 2, "look"},
        {"put up", 4, 0, 8, "put up"},    {"give in to", 4, 0, 6, "give in"}, {"fond of", 1, 2, 0, "fond"},
        {"fond of", 1, 1, 0, "fond of"},  {"look up", 2, 2, 2, "look up"}, {"", 4, 0, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DropTrailingWords(c.text, c.grossPOS, c.adjective, c.verb)) << c.text << " " << c.verb;
}

TEST(CheckedFileIoTest, ShortOperationsThrow) {
    TempDir dir;
    const std::string path = (dir / "f.bin").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    WriteOrThrow("abcd", 1, 4, out, path.c_str());
    SeekOrThrow(out, 0, SEEK_SET, path.c_str());
    // 12345 is not a valid origin for a seek, so the C library refuses it and the helper must
    // throw.
    EXPECT_THROW(SeekOrThrow(out, 0, 12345, path.c_str()), FileException);
    std::fclose(out);

    std::FILE* in = std::fopen(path.c_str(), "rb");
    // Zeroed and larger than the four bytes read, so the buffer can be compared as a terminated
    // string.
    char buffer[8] = {};
    ReadOrThrow(buffer, 2, 2, in, path.c_str());
    EXPECT_EQ(std::string("abcd"), buffer);
    EXPECT_THROW(ReadOrThrow(buffer, 1, 1, in, path.c_str()), FileException) << "a read at the end is short";
    EXPECT_THROW(WriteOrThrow("x", 1, 1, in, path.c_str()), FileException) << "a read-only stream";
    std::fclose(in);

    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        // Without buffering the byte goes to the device at once. A buffered write would succeed
        // here and fail only at a later flush, outside the try block.
        std::setvbuf(full, nullptr, _IONBF, 0);
        // Only the out-of-space type is caught, so a more general file exception would escape and
        // fail the test.
        try {
            WriteOrThrow("x", 1, 1, full, "/dev/full");
            ADD_FAILURE() << "a full disk must throw";
        } catch (const FileNoSpaceError&) {
        }
        std::fclose(full);
    }
}

}  // namespace
}  // namespace mv
