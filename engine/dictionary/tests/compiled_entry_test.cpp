// Entries, readings and translations of compiled dictionaries, read in place.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/compiled_dictionary.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/japanese_inflection.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

using dictcompiler::FinePOSRef;

// Becomes part of the generated test names, so it keeps to letters and digits, which is what gtest
// accepts there.
std::string Name(CompiledFormat format) { return format == CompiledFormat::k50 ? "Format50" : "Format40"; }

// Reports a wrong match count as a failure but goes on, because a fatal assertion cannot be used
// in a function that returns a value. With no match, at(0) throws, so the test ends there instead
// of reading past the empty vector.
Entry_EX Only(const Dictionary_EX& dictionary, const std::string& word) {
    auto entries = Collect(dictionary.Lookup(word));
    EXPECT_EQ(entries.size(), 1u) << word;
    return entries.at(0);
}

// Works on a copy of the first element, so the reading handed back does not depend on the local
// iterator.
FinePOS_EX FirstReading(const Entry_EX& entry) {
    ForwardIterator<FinePOS_EX> it = entry.FinePOSes();
    EXPECT_FALSE(it.AtEnd());
    return it.Current();
}

Paraphrase_EX FirstTranslation(const FinePOS_EX& fp) {
    ForwardIterator<Paraphrase_EX> it = fp.Paraphrases();
    EXPECT_FALSE(it.AtEnd());
    return it.Current();
}

struct ReadingCount {
    CompiledFormat format;
    std::size_t count;
};

class ReadingCounts : public ::testing::TestWithParam<ReadingCount> {};

// Stores codes that rise by one per reading, so a lost, repeated or shifted reading shows up at
// its own index. The largest count used is 1023, so the remainder does not wrap and the codes run
// 1, 2, 3 up to the count.
TEST_P(ReadingCounts, AllReadingsOfAnEntryAreDelivered) {
    TempDir dir;
    EntrySource entry{"many", {}};
    for (std::size_t i = 0; i < GetParam().count; ++i) {
        FinePOSSource fp;
        fp.posCode = static_cast<int>(i % 2000) + 1;
        entry.finePOSes.push_back(fp);
    }
    DictionarySource source;
    // The neighbours on both sides make the test notice a reading list that starts too early or
    // runs on into the next entry.
    source.entries = {SimpleEntry("before"), entry, SimpleEntry("next")};
    Dictionary_EX dictionary = OpenWritten(dir, source, GetParam().format);
    auto readings = Collect(Only(dictionary, "many").FinePOSes());
    ASSERT_EQ(readings.size(), GetParam().count);
    for (std::size_t i = 0; i < readings.size(); ++i) EXPECT_EQ(readings[i].POSCode(), static_cast<int>(i % 2000) + 1);
}

// The counts sit on both sides of 127 and 128 for one format and go up to 1023 for the other.
// Format and count together form the test name, for example Format40_127, so a pair must not be
// listed twice, as gtest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Counts, ReadingCounts,
                         ::testing::Values(ReadingCount{CompiledFormat::k50, 200}, ReadingCount{CompiledFormat::k50, 128},
                                           ReadingCount{CompiledFormat::k50, 1023}, ReadingCount{CompiledFormat::k40, 127},
                                           ReadingCount{CompiledFormat::k40, 128}, ReadingCount{CompiledFormat::k40, 254}),
                         [](const auto& info) { return Name(info.param.format) + "_" + std::to_string(info.param.count); });

class CompiledEntry : public ::testing::TestWithParam<CompiledFormat> {};

// Builds the shared data for the CompiledEntry tests: one reading with nearly all attributes set,
// and two inflected forms that refer to it. The expected values in those tests are literals copied
// from here, so a change in one place needs the same change in the other.
DictionarySource RichSource(CompiledFormat format) {
    FinePOSSource fp;
    fp.posCode = POSCodeOfName("VT01");
    fp.priority = 5;
    fp.flagA = true;
    fp.hidden = true;
    fp.domainOnly = true;
    // Negative, and too large in size for one byte, so both the sign and the full width have to
    // survive being written and read.
    fp.weight = -1234;
    fp.cannotBeginSentence = true;
    fp.cannotEndSentence = true;
    // Requested for k50 alone; ReadingAttributes uses the same condition and expects false for
    // k40.
    fp.cannotBeginAndEndSentence = format == CompiledFormat::k50;
    fp.grammarCodes = {"vt", "obj", "____"};
    // One value is negative and one exceeds 255, so sign and width are checked for tags as well.
    fp.domainTags = {{3, -7}, {58, 1000}};

    ParaphraseSource full;
    full.translation = "\x8c\xa9\x82\xe9";
    full.key = 99;
    full.weight = 300;
    full.conjugationClass = 47;
    full.usageCondition = 2;
    full.domainOnly = true;
    std::array<SemanticSlot, 3> slots{};
    slots[0].flags = 0x03;
    slots[0].atoms[0] = 198;
    // Copies four bytes, the three letters and the terminating zero, so the word can be compared
    // as a C string later.
    std::strcpy(slots[1].words[0], "lit");
    full.semanticSlots = slots;
    full.caseFrameRules = "OBJ1 wo";
    DomainSet domains;
    domains.Add(3);
    domains.Add(58);
    full.domains = domains;

    ParaphraseSource frameAndDomains;  // no semantic slots
    frameAndDomains.translation = "second";
    frameAndDomains.caseFrameRules = "frame";
    frameAndDomains.domains = domains;
    // The order matters: TranslationAttributes takes index 0 as the full translation, 1 as the one
    // without slots and 2 as the bare one with defaults throughout.
    fp.paraphrases = {full, frameAndDomains, ParaphraseSource{}};

    // Has no translations or domain tags of its own, so whatever a test gets through this reading
    // must come from its base form.
    FinePOSSource went;
    went.posCode = POSCodeOfName("VT01");
    // Entry 0, reading 0, which is the reading of "see" as long as that entry stays first in the
    // list below.
    went.baseForm = FinePOSRef{0, 0};
    // The copy keeps the reference to the base form; just the part of speech differs.
    FinePOSSource gone = went;
    gone.posCode = POSCodeOfName("VI01");

    DictionarySource source;
    source.number = 42;
    source.domains = domains;
    // This order is relied on twice: by the base form reference to entry 0, and by the test that
    // walks the entries in stored order.
    source.entries = {EntrySource{"see", {fp}}, EntrySource{"saw", {went}}, EntrySource{"seen", {gone}}};
    return source;
}

// Reads back what RichSource stored and also checks values that were left unset, so that a
// neighbouring bit or field read by mistake does not go unnoticed.
TEST_P(CompiledEntry, ReadingAttributes) {
    TempDir dir;
    Dictionary_EX dictionary = OpenWritten(dir, RichSource(GetParam()), GetParam());
    EXPECT_EQ(dictionary.DictionaryNumber(), 42);
    EXPECT_TRUE(dictionary->SubjectDomains().Contains(58));
    // Domain 4 lies right beside the stored domain 3, so a membership test that is off by one
    // fails here.
    EXPECT_FALSE(dictionary->SubjectDomains().Contains(4));

    FinePOS_EX fp = FirstReading(Only(dictionary, "see"));
    EXPECT_EQ(fp.POSCode(), POSCodeOfName("VT01"));
    EXPECT_EQ(fp.Priority(), 5);
    EXPECT_TRUE(fp.FinePOSFlagA());
    // flagB was left unset while flagA was set, which shows that the two are kept apart.
    EXPECT_FALSE(fp.FinePOSFlagB());
    EXPECT_TRUE(fp.IsHiddenForm());
    EXPECT_TRUE(fp.FinePOSDomainOnly());
    EXPECT_EQ(fp.FinePOSWeight(), -1234);
    EXPECT_TRUE(fp.CannotBeginSentence());
    EXPECT_TRUE(fp.CannotEndSentence());
    EXPECT_EQ(fp.CannotBeginAndEndSentence(), GetParam() == CompiledFormat::k50);
    EXPECT_EQ(fp.Marker(), 0);
    EXPECT_EQ(fp.DomainTagCount(), 2);
    EXPECT_EQ(fp.DomainTags(), (std::vector<DomainTag>{{3, -7}, {58, 1000}}));

    GrammarCodeFields codes;
    fp.GrammarCodes(codes);
    EXPECT_STREQ(codes[0], "vt");
    EXPECT_STREQ(codes[1], "obj");
    EXPECT_STREQ(codes[2], "____");
}

// Walks the three translations from the fullest to the barest, so that optional parts are read
// when all are present, when some are present and when none are.
TEST_P(CompiledEntry, TranslationAttributes) {
    TempDir dir;
    Dictionary_EX dictionary = OpenWritten(dir, RichSource(GetParam()), GetParam());
    FinePOS_EX fp = FirstReading(Only(dictionary, "see"));
    auto translations = Collect(fp.Paraphrases());
    ASSERT_EQ(translations.size(), 3u);

    const Paraphrase_EX& full = translations[0];
    EXPECT_EQ(full.StoredTranslation(), "\x8c\xa9\x82\xe9");
    // The two agree because no inflector is installed, even though the conjugation class is 47. An
    // inflector left behind by another test would break this line.
    EXPECT_EQ(full.Translation(), full.StoredTranslation());
    EXPECT_EQ(full.TranslationKey(), 99);
    EXPECT_EQ(full.ParaphraseWeight(), 300);
    EXPECT_EQ(full.ConjugationClass(), 47);
    EXPECT_EQ(full.UsageCondition(), 2);
    EXPECT_TRUE(full.ParaphraseDomainOnly());
    EXPECT_EQ(full.CaseFrameRules(), "OBJ1 wo");
    EXPECT_TRUE(full.ParaphraseDomains().Contains(58));
    // The domains are available as a set by value, yet there is no stored set to point at, so the
    // pointer form answers null here.
    EXPECT_EQ(full.EntryRep()->ParaphraseDomainsPointer(full.Id()), nullptr);
    SemanticSlot slots[3];
    full.SemanticSlots(slots);
    // The mask keeps just the flag bits, so other bits in the same field do not affect the
    // comparison.
    EXPECT_EQ(slots[0].flags & SemanticSlot::kFlagBits, 0x03);
    EXPECT_EQ(slots[0].atoms[0], 198);
    EXPECT_STREQ(slots[1].words[0], "lit");
    // Reads the same slots without copying; both ways must give the same atom.
    EXPECT_EQ(full.SemanticSlotsPointer()[0].atoms[0], 198);
    EXPECT_EQ(full.FinePOSOfParaphrase().POSCode(), fp.POSCode());

    // Case frame and domains without semantic slots sit in the first two
    // optional words.
    const Paraphrase_EX& second = translations[1];
    EXPECT_EQ(second.CaseFrameRules(), "frame");
    EXPECT_TRUE(second.ParaphraseDomains().Contains(3));
    // Absent slots are reported through the shared cleared slots, so a caller gets something to
    // read in place of a special case.
    EXPECT_EQ(second.SemanticSlotsPointer(), ClearedSemanticSlots());

    const Paraphrase_EX& bare = translations[2];
    EXPECT_EQ(bare.StoredTranslation(), "");
    EXPECT_EQ(bare.CaseFrameRules(), "");
    EXPECT_TRUE(bare.ParaphraseDomains().IsEmpty());
}

// Checks that the installed function receives the stored text, the conjugation class and the
// reading's part of speech. Its result joins them with slashes, so a swapped argument changes the
// text: the stored bytes, then /47/, then the code of VT01.
TEST_P(CompiledEntry, TranslationsGoThroughTheInstalledInflector) {
    TempDir dir;
    Dictionary_EX dictionary = OpenWritten(dir, RichSource(GetParam()), GetParam());
    Paraphrase_EX full = FirstTranslation(FirstReading(Only(dictionary, "see")));
    // Installed after the translation was fetched, so the inflector must be looked up when
    // Translation is called and not when the handle is made.
    SetJapaneseInflector([](const std::string& stored, int conjugation, int pos) {
        return stored + "/" + std::to_string(conjugation) + "/" + std::to_string(pos);
    });
    std::string inflected = full.Translation();
    // The inflector is shared beyond this test. It is taken out before the comparison, so later
    // tests find none installed.
    SetJapaneseInflector(nullptr);
    EXPECT_EQ(inflected, full.StoredTranslation() + "/47/" + std::to_string(POSCodeOfName("VT01")));
}

// "saw" was written without translations or tags, so the counts 3 and 2 below can come just from
// "see".
TEST_P(CompiledEntry, InflectedFormsShareTheirBaseFormsTranslationsAndTags) {
    TempDir dir;
    Dictionary_EX dictionary = OpenWritten(dir, RichSource(GetParam()), GetParam());
    FinePOS_EX saw = FirstReading(Only(dictionary, "saw"));
    FinePOS_EX see = FirstReading(Only(dictionary, "see"));

    EXPECT_EQ(saw.DomainTagCount(), 2);
    auto sawTranslations = Collect(saw.Paraphrases());
    ASSERT_EQ(sawTranslations.size(), 3u);
    EXPECT_EQ(sawTranslations[0].Id(), FirstTranslation(see).Id());
    // Each translation carries the entry it was asked through.
    EXPECT_TRUE(sawTranslations[0].Entry().IsSameEntry(saw.Entry()));

    FinePOS_EX base = saw.BaseForm();
    EXPECT_EQ(base.Entry().KeyText(), "see");
    EXPECT_EQ(base.Id(), see.Id());
    // A reading without a base form reference counts as its own base form, so callers need no test
    // for a missing one.
    EXPECT_EQ(see.BaseForm().Id(), see.Id());

    // The chain starts with the base form and includes the form it was asked from. Asking from
    // "see" gives the same number of forms.
    std::vector<std::string> chain;
    for (const FinePOS_EX& form : Collect(saw.InflectedForms())) chain.push_back(form.Entry().KeyText());
    EXPECT_EQ(chain, (std::vector<std::string>{"see", "saw", "seen"}));
    EXPECT_EQ(Collect(see.InflectedForms()).size(), 3u);
}

// The expected order is that of the source, not the alphabet, where "saw" would come before "see".
TEST_P(CompiledEntry, EntriesInTheDictionarysOwnOrder) {
    TempDir dir;
    Dictionary_EX dictionary = OpenWritten(dir, RichSource(GetParam()), GetParam());
    BidirectionalIterator<Entry_EX> it = dictionary.AllEntries();
    EXPECT_TRUE(it.AtStart());
    std::vector<std::string> words;
    for (; !it.AtEnd(); it.Next()) words.push_back(it.Current().KeyText());
    EXPECT_EQ(words, (std::vector<std::string>{"see", "saw", "seen"}));

    // The loop above left its iterator at the end, so a second iterator created at the end must
    // compare as the same position.
    BidirectionalIterator<Entry_EX> end = dictionary->AllEntriesAtEnd();
    EXPECT_TRUE(end.AtEnd());
    EXPECT_TRUE(end.IsSame(it));
    // Stepping back from the end must land on the last entry and not skip it.
    end.Previous();
    ASSERT_FALSE(end.AtEnd());
    EXPECT_EQ(end.Current().KeyText(), "seen");

    Entry_EX saw = Only(dictionary, "saw");
    BidirectionalIterator<Entry_EX> at = dictionary->IteratorAtEntry(saw);
    ASSERT_FALSE(at.AtEnd());
    EXPECT_TRUE(at.Current().IsSameEntry(saw));
    EXPECT_FALSE(at.Current() == saw);  // a fresh representation for every delivery

    // Holds the same content as the first dictionary, so the entry has an equal word and position
    // and differs just in its dictionary. It must still count as foreign, and asking for its
    // position gives an iterator at the end.
    TempDir otherDir;
    Dictionary_EX other = OpenWritten(otherDir, RichSource(GetParam()), GetParam());
    Entry_EX foreign = Only(other, "saw");
    EXPECT_FALSE(foreign.IsSameEntry(saw));
    EXPECT_TRUE(dictionary->IteratorAtEntry(foreign).AtEnd());
    EXPECT_EQ(saw.GetDictionary().Get(), dictionary.Get());
}

// Tries changes on readings, translations, entries and the dictionary itself, then checks that the
// reading still has its part of speech.
TEST_P(CompiledEntry, EveryChangeIsRefusedAsReadOnly) {
    TempDir dir;
    Dictionary_EX dictionary = OpenWritten(dir, RichSource(GetParam()), GetParam());
    Entry_EX see = Only(dictionary, "see");
    FinePOS_EX fp = FirstReading(see);
    Paraphrase_EX pp = FirstTranslation(fp);
    // A plain pointer to the representation held by the entry handle, which therefore has to stay
    // in scope while the pointer is used.
    EntryRep_EX* rep = see.Get();

    try {
        rep->SetPOSCode(fp.Id(), 3);
        FAIL() << "SetPOSCode was accepted";
    } catch (const NotSupportedOnDictionary<Dictionary_EX>& refusal) {
        EXPECT_EQ(refusal.GetDictionary().DictionaryNumber(), 42);
    }
    EXPECT_THROW(rep->SetCannotBeginAndEndSentence(fp.Id(), true), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(rep->AddFinePOS(), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(rep->RemoveParaphrase(pp), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(rep->SetStoredTranslation(pp.Id(), "x"), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(dictionary->SetDictionaryNumber(1), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(dictionary->SetSubjectDomains(DomainSet{}), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(dictionary->AddEntry("new"), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_THROW(dictionary->RemoveEntry(see), NotSupportedOnReadOnlyDictionary<Dictionary_EX>);
    EXPECT_FALSE(dictionary->IsModifiable());
    EXPECT_EQ(FirstReading(see).POSCode(), POSCodeOfName("VT01"));
}

INSTANTIATE_TEST_SUITE_P(Formats, CompiledEntry, ::testing::Values(CompiledFormat::k50, CompiledFormat::k40),
                         [](const auto& info) { return Name(info.param); });

struct CodeLayout {
    CompiledFormat format;
    std::array<std::string, 3> codes;
};

class GrammarCodeLayouts : public ::testing::TestWithParam<CodeLayout> {};

// Reads the codes once by copying and once through a pointer. Whatever width the file uses, both
// must present fields that lie kGrammarCodeFieldSize bytes apart.
TEST_P(GrammarCodeLayouts, BothGrammarCodeOperationsReadTheLayout) {
    TempDir dir;
    FinePOSSource fp;
    fp.posCode = 3;
    fp.grammarCodes = GetParam().codes;
    DictionarySource source;
    source.entries = {EntrySource{"word", {fp}}};
    Dictionary_EX dictionary = OpenWritten(dir, source, GetParam().format);
    FinePOS_EX reading = FirstReading(Only(dictionary, "word"));

    GrammarCodeFields codes;
    reading.GrammarCodes(codes);
    const char* pointer = reading.EntryRep()->GrammarCodesPointer(reading.Id());
    for (int i = 0; i < 3; ++i) {
        // The right side is a std::string, so this and the next line compare text up to the
        // terminating zero, not addresses.
        EXPECT_EQ(codes[i], GetParam().codes[i]);
        EXPECT_EQ(pointer + i * kGrammarCodeFieldSize, GetParam().codes[i]);
    }
}

// The lengths choose the layout: 5 characters fit a 25-byte field with their zero, 30 do not and
// need the 49-byte one, and 48 plus the zero fill that exactly. The names use the index, as the
// codes themselves may be empty or alike.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GrammarCodeLayouts,
    ::testing::Values(
        CodeLayout{CompiledFormat::k50, {"short", "", "codes"}},                            // three 25-byte fields
        CodeLayout{CompiledFormat::k50, {std::string(100, 'a'), "b", std::string(60, 'c')}},  // strings after 0xFF
        CodeLayout{CompiledFormat::k40, {"vt", "obj", "____x"}},                            // 25-byte fields
        CodeLayout{CompiledFormat::k40, {std::string(30, 'a'), "b", "c"}},                  // 49-byte fields
        CodeLayout{CompiledFormat::k40, {"a", "b", std::string(48, 'c')}}),
    [](const auto& info) { return Name(info.param.format) + "_" + std::to_string(info.index); });

}  // namespace
}  // namespace mv::testing
