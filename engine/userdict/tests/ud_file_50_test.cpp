/*
 * Tests the user dictionary file from its header to its sorted index, mostly on real files in a
 * temporary directory. Entries go in through AddEntry, are tidied and checked, and are then found
 * through index texts, one for each filled inflection. Iterators walk that index and must follow
 * along when entries are removed. Some tests write the block file directly through MultiStreamFile
 * to get contents that UDFile_EX_50 itself would not write. The last two tests cover the static
 * ordering and index text functions and need no file.
 */
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/userdict/ud_exceptions.h"
#include "engine/userdict/ud_file_50.h"
#include "engine/userdict/tests/ud_test_entries.h"
#include "platform/win32/errors.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using test_entries::Noun;
using test_entries::Verb;

// The leading colons matter: inside mv, a plain testing would find mv::testing, which holds
// TempDir.
class UDFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "user.mvuej") const { return (dir_ / name).string(); }

    // A block file whose header stream holds the text (zero byte added when asked).
    void WriteHeaderFile(const std::string& name, const std::string& header, bool zero = true) {
        MultiStreamFile file(UDFile_EX_50::kMagic, Path(name), 1);
        // A newly made file takes these bytes in its header stream, so no CreateStream call comes
        // first; later streams hold entries.
        file.Write(header.data(), static_cast<std::uint32_t>(header.size()));
        if (zero) file.Write("", 1);
        file.CloseStream();
    }

    // Takes the iterator by value, so walking to the end does not move the caller's.
    static std::vector<std::u16string> Leaders(UDFile_EX_50::EntryIterator it) {
        std::vector<std::u16string> leaders;
        for (; !it.AtEnd(); it.Next()) leaders.push_back(it.Current().SourceInflection(0));
        return leaders;
    }

    testing::TempDir dir_;
};

TEST_F(UDFileTest, NewFileHoldsTheHeaderAndReopens) {
    {
        // The second argument 1 makes a new file and 0 opens an existing one. A new file is dirty
        // until its header is committed.
        UDFile_EX_50 file(Path(), 1);
        EXPECT_TRUE(file.IsDirty());
        file.Commit();
        EXPECT_FALSE(file.IsDirty());
        EXPECT_EQ(192u, file.FileSize());
    }
    EXPECT_EQ(192u, std::filesystem::file_size(Path()));
    // The first object has left its scope, so the file is closed before it is opened again.
    UDFile_EX_50 again(Path(), 0);
    EXPECT_EQ(0u, again.NumberOfEntries());
    EXPECT_TRUE(again.IsModifiable());
}

TEST_F(UDFileTest, HeaderLinesAreReadLeniently) {
    struct Case {
        const char* name;
        std::string header;
        int expected;  // 0 opens, 1 wrong version, 2 wrong pair, 3 corrupt
    };
    const std::string type = "FileType=Merovance User Dictionary";
    const std::string version = "FileVersion=5.2";
    const std::string pair = "LanguagePair=English to Japanese";
    // Lines may come in any order, with blanks around key and value, with CR LF endings and with
    // unknown keys. Of two FileVersion lines the first counts, so the later 9 does no harm. Values
    // are compared with their case. A missing version is treated as a wrong one, but a missing
    // type as corruption.
    const Case cases[] = {
        {"reordered", pair + "\n" + version + "\n" + type, 0},
        {"blanks", "FileType = Merovance User Dictionary\n FileVersion\t=  5.2 \nLanguagePair= English to Japanese", 0},
        {"crlf", type + "\r\n" + version + "\r\n" + pair + "\r\n", 0},
        {"extra keys", "Maker=us\n" + type + "\n\n" + version + "\nFileVersion=9\n" + pair, 0},
        {"version 5.1", type + "\nFileVersion=5.1\n" + pair, 1},
        {"no version", type + "\n" + pair, 1},
        {"other pair", type + "\n" + version + "\nLanguagePair=Japanese to English", 2},
        {"no type", version + "\n" + pair, 3},
        {"type in lower case", "FileType=merovance user dictionary\n" + version + "\n" + pair, 3},
    };
    for (const Case& c : cases) {
        // Each case gets a file of its own, named after it.
        const std::string name = std::string(c.name) + ".mvuej";
        WriteHeaderFile(name, c.header);
        int result = 0;
        try {
            UDFile_EX_50 file(Path(name), 0);
        } catch (const WrongFileVersion&) {
            result = 1;
        } catch (const WrongLanguagePair&) {
            result = 2;
        } catch (const CorruptUDFile&) {
            result = 3;
        }
        EXPECT_EQ(c.expected, result) << c.name;
    }
    WriteHeaderFile("unended.mvuej", type + "\n" + version + "\n" + pair, false);
    // The lines themselves are right; only the zero byte that ends the header text is absent.
    EXPECT_THROW(UDFile_EX_50(Path("unended.mvuej"), 0), UDEntryBadFormatException);
}

TEST_F(UDFileTest, UnreadableEntryStreamsAreLeftOut) {
    try {
        MultiStreamFile file(UDFile_EX_50::kMagic, Path(), 1);
        const std::string header = "FileType=Merovance User Dictionary\nFileVersion=5.2\nLanguagePair=English to Japanese";
        // One byte more than the text, so the zero at the end of c_str() is written too.
        file.Write(header.c_str(), static_cast<std::uint32_t>(header.size() + 1));
        file.CreateStream();
        Noun(u"apple").Write(file);
        file.CreateStream();
        // Zero bytes after the fixed part serve as the ends of empty texts, so the stream is long
        // enough and the gross POS is what makes it unreadable.
        unsigned char bad[UDEntryInOSS_EX::kFixedSize + 12] = {};
        bad[44] = 9;  // gross POS 9
        file.Write(bad, sizeof bad);
        file.CreateStream();
        UDEntryInOSS_EX noTranslation = Noun(u"pear");
        noTranslation.SetTranslation(u"");
        // Write does not check the entry, so one without a translation can be stored.
        noTranslation.Write(file);
        file.CreateStream();
        Noun(u"plum").Write(file);
        file.CloseStream();
    } catch (...) {
        FAIL() << "writing";
    }
    // The writer's object ended with the try block, so its file is closed by now.
    UDFile_EX_50 file(Path(), 0);
    // Four entry streams were written. The one with gross POS 9 is skipped, while "pear" is
    // readable and therefore counted.
    EXPECT_EQ(3u, file.NumberOfEntries());
    EXPECT_EQ(1u, file.LookupInflections(u"apple").size());
    EXPECT_EQ(3u, file.EntriesFrom(u"").Count());
    EXPECT_EQ(1u, file.LookupInflections(u"PLUM").size());
    // Read, indexed, but failing its check: refused when handed out.
    EXPECT_THROW(file.LookupInflections(u"pear"), CorruptUDFile);
    EXPECT_THROW(file.EntriesFrom(u"pear").Current(), CorruptUDFile);
}

TEST_F(UDFileTest, AddingKeepsEntriesUnique) {
    UDFile_EX_50 file(Path(), 1);
    const UDEntryInOSS_EX apple = Noun(u"apple");
    file.AddEntry(apple);
    EXPECT_THROW(file.AddEntry(apple), NonUniqueEntry);
    UDEntryInOSS_EX always = apple;
    // Always-use takes no part in the comparison, so this is still the same entry as apple.
    always.SetAlwaysUse(1);
    EXPECT_THROW(file.AddEntry(always), NonUniqueEntry);
    UDEntryInOSS_EX untidy = Noun(u"  apple ");
    EXPECT_THROW(file.AddEntry(untidy), NonUniqueEntry) << "entries are tidied before the comparison";

    // An entry may be replaced by one that equals it, since the replaced entry itself is not
    // counted as a duplicate. This is the way to change always-use on a stored entry.
    auto replaced = file.ReplaceEntry(apple, always);
    EXPECT_EQ(1u, replaced.Current().AlwaysUse());
    EXPECT_EQ(1u, file.NumberOfEntries());

    UDEntryInOSS_EX invalid = Noun(u"pear");
    invalid.SetTranslation(u"");
    EXPECT_THROW(file.AddEntry(invalid), InvalidEntry);
    EXPECT_THROW(file.ReplaceEntry(always, invalid), InvalidEntry);
    try {
        file.RemoveEntry(Noun(u"pear"));
        ADD_FAILURE() << "removing an absent entry";
    } catch (HRESULT hr) {
        EXPECT_EQ(E_INVALIDARG, hr);
    }

    // Replacing by an entry that equals another stored one is refused.
    file.AddEntry(Noun(u"pear"));
    EXPECT_THROW(file.ReplaceEntry(always, Noun(u"pear")), NonUniqueEntry);
    // The refused replacement removed nothing: both entries are still there.
    EXPECT_EQ(2u, file.NumberOfEntries());
}

TEST_F(UDFileTest, EntriesSurviveReopening) {
    {
        // No Commit is called; leaving the scope has to save the entries.
        UDFile_EX_50 file(Path(), 1);
        file.AddEntry(Noun(u"plum"));
        file.AddEntry(Noun(u"Apple"));
        file.AddEntry(Verb(5, u"run"));
    }
    UDFile_EX_50 file(Path(), 0);
    EXPECT_EQ((std::vector<std::u16string>{u"Apple", u"plum", u"run"}), Leaders(file.EntriesFrom(u"")));
    // Starts at the first index text not below "b", so "Apple" is passed over although no entry
    // equals "b".
    EXPECT_EQ((std::vector<std::u16string>{u"plum", u"run"}), Leaders(file.EntriesFrom(u"b")));
    EXPECT_TRUE(file.Contains(Noun(u"Apple")));
    // Contains compares exact text, unlike the lookups, which ignore the case of a-z.
    EXPECT_FALSE(file.Contains(Noun(u"apple")));
}

TEST_F(UDFileTest, LookupsUseTheHeadwordWithoutParticles) {
    UDFile_EX_50 file(Path(), 1);
    UDEntryInOSS_EX giveUp = Verb(3, u"give up");
    // The index text of this entry is "give", as its subtype ends in a particle that is left out.
    giveUp.SetPostposition(0, u"\u3092");
    file.AddEntry(giveUp);
    UDEntryInOSS_EX sheep = Noun(u"sheep");
    sheep.SetSourceInflection(1, u"sheep");
    file.AddEntry(sheep);

    bool longer = true;
    EXPECT_EQ(1u, file.LookupInflections(u"give", &longer).size());
    // The second argument receives whether a longer index text begins with the one asked for.
    // "give up" is indexed as "give", so nothing longer exists, while "giv" finds no entry but has
    // "give" ahead.
    EXPECT_FALSE(longer);
    EXPECT_EQ(1u, file.LookupInflections(u"GIVE").size());
    EXPECT_TRUE(file.LookupInflections(u"give up").empty());
    EXPECT_TRUE(file.LookupInflections(u"giv", &longer).empty());
    EXPECT_TRUE(longer);

    EXPECT_EQ(2u, file.LookupInflections(u"Sheep").size()) << "once per matching inflection";
    int delivered = 0;
    // Both inflections of the noun match, yet this iterator delivers the entry once, where
    // LookupInflections gave two results.
    for (auto it = file.EntriesWithHeadword(u"sheep", &longer); !it.AtEnd(); it.Next()) ++delivered;
    EXPECT_EQ(1, delivered);
    EXPECT_FALSE(longer);
    EXPECT_TRUE(file.EntriesWithHeadword(u"goat").AtEnd());

    file.LookupEntries(u"gi", &longer);
    EXPECT_TRUE(longer);
    auto it = file.LookupEntries(u"give", &longer);
    EXPECT_FALSE(longer);
    EXPECT_EQ(u"give up", it.Current().SourceInflection(0));
    // Count is in index texts, not entries: one for "give" and two for "sheep".
    EXPECT_EQ(3u, it.Count());
    EXPECT_EQ(0u, it.Position());
}

TEST_F(UDFileTest, IteratorsMoveOnWhenTheirEntryIsRemoved) {
    UDFile_EX_50 file(Path(), 1);
    for (const char16_t* word : {u"ant", u"bee", u"cat"}) file.AddEntry(Noun(word));
    // Taken with all three entries stored, to be compared after "cat", the last one written, is
    // removed.
    const std::uint32_t fullSize = file.FileSize();

    auto first = file.EntriesFrom(u"bee");
    auto second = first;
    second.MoveTo(1);  // its own copy, at the same entry
    EXPECT_TRUE(first.IsSame(second));
    // Three iterators end up on "cat": the two that stood on "bee" and the one returned.
    auto following = file.RemoveEntry(Noun(u"bee"));
    EXPECT_EQ(u"cat", first.Current().SourceInflection(0));
    EXPECT_EQ(u"cat", second.Current().SourceInflection(0));
    EXPECT_EQ(u"cat", following.Current().SourceInflection(0));
    EXPECT_EQ(2u, file.NumberOfEntries());

    file.RemoveEntry(Noun(u"cat"));
    EXPECT_TRUE(first.AtEnd());
    // Only "ant" is left, so the end is position 1 and one step back reaches it.
    EXPECT_EQ(1u, first.Position());
    first.Previous();
    EXPECT_EQ(u"ant", first.Current().SourceInflection(0));
    EXPECT_TRUE(first.AtBegin());
    EXPECT_LT(file.FileSize(), fullSize) << "the last entry's blocks were cut off";

    // A position past the last one is taken as the end.
    second.MoveTo(5);
    EXPECT_TRUE(second.AtEnd());
    EXPECT_FALSE(second.IsSame(file.LookupEntries(u"")));
}

TEST_F(UDFileTest, ReadOnlyFileRefusesEdits) {
    {
        // The entry is stored and the file closed before write permission is removed.
        UDFile_EX_50 file(Path(), 1);
        file.AddEntry(Noun(u"apple"));
    }
    const std::uintmax_t size = std::filesystem::file_size(Path());
    ::chmod(Path().c_str(), 0444);
    // Root may write anything; a file-system identity of nobody may not.
    for (std::filesystem::path p = dir_.path(); p.has_relative_path(); p = p.parent_path()) {
        if (p == "/tmp") break;
        ::chmod(p.c_str(), 0755);
    }
    const bool root = ::geteuid() == 0;
    // setfsuid changes only the identity used for file access, so the process stays root and can
    // switch back afterwards.
    if (root) ::setfsuid(65534);
    std::unique_ptr<UDFile_EX_50> file;
    // Exceptions are swallowed here so that the identity is restored in any case; the assertion
    // below then reports a failed opening.
    try {
        file = std::make_unique<UDFile_EX_50>(Path(), 0);
    } catch (...) {
    }
    if (root) ::setfsuid(0);
    ASSERT_TRUE(file);
    // Opening a file that cannot be written succeeds, but without the right to edit.
    EXPECT_FALSE(file->IsModifiable());
    EXPECT_EQ(1u, file->NumberOfEntries());
    for (int operation = 0; operation < 3; ++operation) {
        try {
            if (operation == 0) file->AddEntry(Noun(u"pear"));
            if (operation == 1) file->RemoveEntry(Noun(u"apple"));
            if (operation == 2) file->ReplaceEntry(Noun(u"apple"), Noun(u"pear"));
            ADD_FAILURE() << "operation " << operation;
        } catch (HRESULT hr) {
            EXPECT_EQ(STG_E_ACCESSDENIED, hr);
        }
    }
    EXPECT_EQ(1u, file->NumberOfEntries());
    // Closing must not write either, so the size is compared after the object is gone.
    file.reset();
    EXPECT_EQ(size, std::filesystem::file_size(Path()));
}

TEST(UDFileOrderTest, CompareEntriesIgnoresAlwaysUseAndLearning) {
    UDEntryInOSS_EX a = Noun(u"apple");
    UDEntryInOSS_EX b = a;
    b.SetAlwaysUse(2);
    b.SetLearningCount(0, 7);
    b.SetLearningFlags(0, 0x0B);
    EXPECT_EQ(0, UDFile_EX_50::CompareEntries(a, b));
    EXPECT_EQ(-1, UDFile_EX_50::CompareEntries(Noun(u"Apple"), a)) << "exact order breaks a tie of case";
    // In exact order "B" comes before "a"; the result -1 shows that case is ignored first.
    EXPECT_EQ(-1, UDFile_EX_50::CompareEntries(a, Noun(u"Banana")));
    // The leaders are equal, so gross POS decides: the verb's 4 comes after the noun's 3.
    EXPECT_EQ(1, UDFile_EX_50::CompareEntries(Verb(5, u"apple"), a)) << "gross POS after the leader";
    EXPECT_EQ(u"\u00e9T\u00c9", UDFile_EX_50::UpperCase(u"\u00e9t\u00c9")) << "a-z only";
}

TEST(UDFileOrderTest, IndexTextDropsParticleWords) {
    struct Case {
        UDEntryInOSS_EX entry;
        const char16_t* expected;
    };
    UDEntryInOSS_EX adjective;
    adjective.SetGrossPOS(1);
    adjective.SetAdjectiveSubtype(2);
    adjective.SetSourceInflection(0, u"fond of");
    // Subtypes 2 and 3 and this adjective drop one word, and subtype 4 drops two. Subtypes 5 and 8
    // and nouns keep every word, even one that looks like a particle.
    const Case cases[] = {
        {Verb(3, u"give up"), u"give"},
        {Verb(2, u"look after"), u"look"},
        {Verb(4, u"put up with"), u"put"},
        {Verb(8, u"put with"), u"put with"},
        {Verb(5, u"give up"), u"give up"},
        {adjective, u"fond"},
        {Noun(u"ice cream"), u"ice cream"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, UDFile_EX_50::IndexText(c.entry, 0));
}

}  // namespace
}  // namespace mv
