// Damaged, truncated and foreign files: every failure is CorruptDictionary,
// nothing is read outside the file and no descriptor is left open.

#include <fcntl.h>

#include <gtest/gtest.h>

#include "engine/analysis/pos_names.h"
#include "engine/base/file_exceptions.h"
#include "engine/dictionary/compiled_dictionary.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

using dictcompiler::FinePOSRef;

// Touches everything a reader can be asked for.
void ReadEverything(const Dictionary_EX& dictionary) {
    // The results are dropped because only the reads matter. Opening does not find a bad offset
    // inside a record, so a test that expects damage to be noticed has to walk the records too.
    for (BidirectionalIterator<Entry_EX> it = dictionary.AllEntries(); !it.AtEnd(); it.Next()) {
        Entry_EX entry = it.Current();
        std::string headword = entry.KeyText();
        Collect(dictionary.Lookup(headword));
        Collect(dictionary.LookupPrefix(headword));
        for (const FinePOS_EX& fp : Collect(entry.FinePOSes())) {
            GrammarCodeFields codes;
            fp.GrammarCodes(codes);
            fp.DomainTags();
            fp.POSCode();
            fp.CannotBeginAndEndSentence();
            fp.BaseForm().Entry().KeyText();
            for (const FinePOS_EX& form : Collect(fp.InflectedForms())) form.Entry().KeyText();
            for (const Paraphrase_EX& pp : Collect(fp.Paraphrases())) {
                pp.StoredTranslation();
                pp.CaseFrameRules();
                pp.ParaphraseDomains();
                SemanticSlot slots[3];
                pp.SemanticSlots(slots);
                pp.FinePOSOfParaphrase().POSCode();
            }
        }
    }
    // The interface may be null, hence the test before the kinds are read.
    if (AlmightyIdiomInterface_* idioms = dictionary.GetAlmightyIdiomInterface()) {
        for (int kind = 0; kind < kIdiomKindCount; ++kind) idioms->IdiomsOfKind(kind);
    }
    // Neither word is in LargeSource's list: "zzz" sorts after its "form..." words and "a" before
    // them.
    dictionary.GetGrammaticalFormWordsInterface()->Contains("zzz");
    dictionary.GetGrammaticalFormWordsInterface()->Contains("a");
}

// A dictionary of a few hundred KiB with every kind of record.
DictionarySource LargeSource() {
    DictionarySource source;
    source.hasIdiomTable = true;
    // The differing moduli mix the optional parts. Entry 0 gets all of them except an inflected
    // form: a 40-character code, the tag {1, 5}, a case frame, slots and domains. Entry 1 is a
    // plain "N" with none of them.
    for (int i = 0; i < 3000; ++i) {
        EntrySource entry{"word" + std::to_string(i), {}};
        FinePOSSource fp;
        fp.posCode = POSCodeOfName(i % 2 ? "N" : "VT01");
        fp.grammarCodes = {"code", i % 3 ? "" : std::string(40, 'g'), "____"};
        if (i % 5 == 0) fp.domainTags = {{i % 80 + 1, 5}};
        ParaphraseSource pp;
        pp.translation = "translation" + std::to_string(i);
        if (i % 4 == 0) pp.caseFrameRules = "frame" + std::to_string(i);
        if (i % 6 == 0) pp.semanticSlots = std::array<SemanticSlot, 3>{};
        if (i % 7 == 0) pp.domains = DomainSet{};
        fp.paraphrases = {pp};
        entry.finePOSes.push_back(fp);
        // Entry 0 is left out because i - 10 would be negative and turn into a huge index. Entry
        // 10 takes the first fine POS of entry 0 as its base, entry 20 that of entry 10. Index 0
        // is the base form there, so no inflected form serves as a base.
        if (i > 0 && i % 10 == 0) {
            FinePOSSource inflected;
            inflected.posCode = fp.posCode;
            inflected.baseForm = FinePOSRef{static_cast<std::size_t>(i - 10), 0};
            entry.finePOSes.push_back(inflected);
        }
        source.entries.push_back(entry);
        if (i % 50 == 0) source.grammaticalFormWords.push_back("form" + std::to_string(i));
        // The idioms go round the kinds in turn: i = 300 lands in kind 3 % kIdiomKindCount.
        if (i % 100 == 0) source.idioms[i / 100 % kIdiomKindCount].push_back({"idiom" + std::to_string(i), i});
    }
    return source;
}

// Reads little-endian, highest byte first: 78 56 34 12 gives 0x12345678. The cast to unsigned char
// keeps a byte such as 0xFF from being sign-extended over the bits above it. The caller must make
// sure four bytes are there.
std::uint32_t ReadU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Overwrites four bytes in place and never lengthens the string, so the offsets elsewhere in the
// file stay valid.
void WriteU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

class CompiledDamage : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const std::string& bytes) { WriteFile(dir_ / name, bytes); }
    Dictionary_EX Open(const std::string& name) { return OpenCompiledDictionaryFile(PathOf(name)); }

    // gtest builds a new fixture for each test, so names such as "good" and "bad" are not shared
    // between tests.
    TempDir dir_;
};

TEST_F(CompiledDamage, OneBitOfTheMagicOrOneByteOfTheTextIsEnough) {
    DictionarySource source;
    source.entries = {SimpleEntry("word")};
    for (CompiledFormat format : {CompiledFormat::k50, CompiledFormat::k40}) {
        const std::string good = dictcompiler::WriteCompiledDictionary(source, format);
        Put("good", good);
        // The untouched file must open, or the failures below would prove nothing.
        EXPECT_NO_THROW(Open("good"));
        for (int bit = 0; bit < 32; ++bit) {
            std::string bad = good;
            // The magic takes bytes 64 to 67. Bit 13, for example, is bit 5 of byte 65.
            bad[64 + bit / 8] = static_cast<char>(bad[64 + bit / 8] ^ (1 << (bit % 8)));
            Put("bad", bad);
            EXPECT_THROW(Open("bad"), CorruptDictionary) << "magic bit " << bit;
        }
        // The first, an inner and the last byte of the text before the magic. Flipping 0x20
        // changes only the case of a letter, so a comparison blind to case would miss it.
        for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{63}}) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ 0x20);
            Put("bad", bad);
            EXPECT_THROW(Open("bad"), CorruptDictionary) << "text byte " << at;
        }
    }
}

TEST_F(CompiledDamage, ZeroOrOutOfFileTablesAreRefusedAtOpening) {
    DictionarySource source;
    source.entries = {SimpleEntry("word")};
    const std::string good = dictcompiler::WriteCompiledDictionary(source);
    struct Patch {
        std::size_t at;
        std::uint32_t value;
    };
    const Patch patches[] = {
        {70, 0},            // entry list
        {78, 0},            // entry column
        {90, 0},            // headword column
        {82, 0x10000000},   // rows beyond the file
        {74, 0x40000000},   // entries beyond the file
        {106, 0x00100000},  // grammatical-form words beyond the file
        {86, 0x01FFFFF0},   // idiom table beyond the file
    };
    // Each patch starts from a fresh copy, so a refusal can be put down to that one field.
    for (const Patch& patch : patches) {
        std::string bad = good;
        WriteU32(bad, patch.at, patch.value);
        Put("bad", bad);
        EXPECT_THROW(Open("bad"), CorruptDictionary) << "header byte " << patch.at;
    }
}

TEST_F(CompiledDamage, TruncatedAtEvery4KiBBoundary) {
    const std::string good = dictcompiler::WriteCompiledDictionary(LargeSource());
    // More than 100 KiB means at least 26 cuts in the loop below, from 0 to 102400 bytes.
    ASSERT_GT(good.size(), 100u * 1024);
    Put("good", good);
    ASSERT_NO_THROW(ReadEverything(Open("good")));
    for (std::size_t size = 0; size < good.size(); size += 4096) {
        Put("cut", good.substr(0, size));
        // Opening and reading share one expectation, since a cut may be noticed at either stage.
        EXPECT_THROW(ReadEverything(Open("cut")), CorruptDictionary) << "cut at " << size;
    }
    // Cuts off the 4 KiB grid: 64 stops just before the magic, and the last one loses a single
    // byte.
    for (std::size_t size : {std::size_t{1}, std::size_t{64}, std::size_t{125}, good.size() - 1}) {
        Put("cut", good.substr(0, size));
        EXPECT_THROW(ReadEverything(Open("cut")), CorruptDictionary) << "cut at " << size;
    }
}

TEST_F(CompiledDamage, RecordOffsetsOutsideTheFileThrowOnAccess) {
    DictionarySource source;
    source.entries = {SimpleEntry("word")};
    std::string bytes = dictcompiler::WriteCompiledDictionary(source);
    // The low 25 bits at header byte 70 give the place of the entry list, whose first word is the
    // offset of the only entry's record.
    std::uint32_t entryRecord = ReadU32(bytes, ReadU32(bytes, 70) & 0x01FFFFFF);
    std::uint32_t word1 = ReadU32(bytes, entryRecord + 4);
    // The upper seven bits are kept, so only the offset changes.
    WriteU32(bytes, entryRecord + 4, (word1 & 0xFE000000) | 0x01FFFFF0);  // readings array beyond the file
    Put("bad", bytes);
    Dictionary_EX dictionary = Open("bad");
    Entry_EX entry = Collect(dictionary.Lookup("word")).at(0);
    // The headword does not depend on the patched offset, so the entry is still found. The error
    // comes from FinePOSes() itself, before anything is iterated.
    EXPECT_EQ(entry.KeyText(), "word");
    EXPECT_THROW(entry.FinePOSes(), CorruptDictionary);
}

TEST_F(CompiledDamage, ALoopInTheInflectionChainEndsInsteadOfRunningForever) {
    FinePOSSource base;
    base.posCode = 3;
    FinePOSSource form;
    form.posCode = 3;
    form.baseForm = FinePOSRef{0, 0};
    DictionarySource source;
    source.entries = {EntrySource{"go", {base}}, EntrySource{"went", {form}}};
    Put("good", dictcompiler::WriteCompiledDictionary(source));
    // In a compiled dictionary the id of a fine POS serves as the file offset of its record, which
    // is how the patches below find their place. The ids are taken from the good file and still
    // hold, because patching moves nothing.
    std::uint32_t baseRecord = 0;
    std::uint32_t formRecord = 0;
    {
        Dictionary_EX dictionary = Open("good");
        baseRecord = Collect(dictionary.Lookup("go")).at(0).FinePOSes().Current().Id();
        formRecord = Collect(dictionary.Lookup("went")).at(0).FinePOSes().Current().Id();
    }
    std::string bytes = ReadFile(dir_ / "good");
    WriteU32(bytes, formRecord + 8, ReadU32(bytes, formRecord + 8) | (1u << 28));  // has a next form...
    WriteU32(bytes, formRecord + 20, baseRecord);                                   // ...which is the base again
    Put("loop", bytes);
    Dictionary_EX dictionary = Open("loop");
    FinePOS_EX fp = Collect(dictionary.Lookup("went")).at(0).FinePOSes().Current();
    // The chain now runs from "go" to "went" and back to "go". Without a check for this, Collect
    // would never return.
    EXPECT_THROW(Collect(fp.InflectedForms()), CorruptDictionary);
}

TEST_F(CompiledDamage, TheOpenerFallsBackToFormat40AndLeaksNoDescriptor) {
    DictionarySource source;
    source.entries = {SimpleEntry("word")};
    Put("new", dictcompiler::WriteCompiledDictionary(source, CompiledFormat::k50));
    Put("old", dictcompiler::WriteCompiledDictionary(source, CompiledFormat::k40));
    Put("text", std::string("This is a plain text file and no dictionary at all.\n") + std::string(200, 'x'));
    Put("empty", "");

    // Taken before anything is opened, so the later counts show exactly what the dictionaries
    // hold.
    const int before = OpenDescriptorCount();
    {
        Dictionary_EX current = Open("new");
        Dictionary_EX older = Open("old");
        // The type of the representation shows which reader took the file.
        EXPECT_NE(dynamic_cast<DictionaryRep_EX_50Compiled*>(current.Get()), nullptr);
        EXPECT_NE(dynamic_cast<DictionaryRep_EX_40Compiled*>(older.Get()), nullptr);
        EXPECT_EQ(Headwords(older.Lookup("WORD")), Headwords(current.Lookup("WORD")));
        EXPECT_EQ(OpenDescriptorCount(), before + 2);  // each dictionary keeps its file
    }
    // Both handles went out of scope with the block, and their files must be closed with them.
    EXPECT_EQ(OpenDescriptorCount(), before);

    EXPECT_THROW(Open("text"), CorruptDictionary);
    EXPECT_THROW(Open("empty"), CorruptDictionary);
    EXPECT_EQ(OpenDescriptorCount(), before);

    // The 5.0 reader refuses a 4.0 file and closes the descriptor it was given.
    int fd = ::open(PathOf("old").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The test never closes fd itself: ownership passes to the constructor even when it throws.
    // The destructor of an object whose constructor threw does not run, so the closing cannot be
    // left to it.
    EXPECT_THROW(DictionaryRep_EX_50Compiled rep(fd), CorruptDictionary);
    EXPECT_EQ(OpenDescriptorCount(), before);

    // A file that cannot be opened is reported differently from one whose contents are bad.
    EXPECT_THROW(Open("missing"), FileException);
}

}  // namespace
}  // namespace mv::testing
