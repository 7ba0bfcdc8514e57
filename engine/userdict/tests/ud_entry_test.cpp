/*
 * Covers the stored form of a dictionary entry: the UTF-8 codec used for text, the byte layout
 * written to a stream of a MultiStreamFile, and the tidying done by Normalize. The fixture writes
 * entries or raw bytes to streams of their own and selects a stream by its id before reading it
 * back. Damaged streams are made by altering the bytes of a good entry, so each case differs from
 * it in one place.
 */
#include "engine/userdict/ud_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/userdict/ud_exceptions.h"
#include "engine/userdict/utf8_codec.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

constexpr std::uint32_t kMagic = 0x2FAD0807;

TEST(Utf8CodecTest, UnitsAndSequences) {
    EXPECT_EQ(Utf16ToUtf8(u"caf\u00e9"), "caf\xC3\xA9");
    EXPECT_EQ(Utf8ToUtf16("caf\xC3\xA9"), u"caf\u00e9");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82\xAC"), u"\u20AC");
    // Sequences of four bytes are not decoded; the whole sequence gives a single replacement
    // character.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\x85"), u"\u0085");     // a stray continuation byte
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), u"a");     // runs past the end
    // A pair is written unit by unit and read back as the same pair.
    std::u16string smile = u"\U0001F600";
    // Each surrogate is encoded as three bytes of its own: D83D gives ED A0 BD and DE00 gives ED
    // B8 80. Standard UTF-8 would use one sequence of four bytes, which the decoder here does not
    // take, so the writer must keep to this form.
    EXPECT_EQ(Utf16ToUtf8(smile), "\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(smile)), smile);
}

class UDEntryTest : public ::testing::Test {
protected:
    std::string Path() const { return (dir_ / "user.mvuej").string(); }

    // Writes the entry to a new stream and closes it. The returned id has to be selected again
    // before reading.
    std::uint32_t Store(MultiStreamFile& file, const UDEntryInOSS_EX& entry) {
        std::uint32_t id = file.CreateStream();
        entry.Write(file);
        file.CloseStream();
        return id;
    }
    std::string StreamBytes(MultiStreamFile& file, std::uint32_t id) {
        file.SelectStream(id);
        // The buffer is larger than any entry stored here, including the one with a text of 6000
        // characters, and is then cut to the number of bytes actually read.
        std::string out(20000, '\0');
        out.resize(file.Read(out.data(), 20000));
        return out;
    }
    // Bypasses the entry's own Write, so streams that Write would not produce can be stored.
    std::uint32_t StoreBytes(MultiStreamFile& file, const std::string& bytes) {
        std::uint32_t id = file.CreateStream();
        file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        file.CloseStream();
        return id;
    }

    mv::testing::TempDir dir_;
};

TEST_F(UDEntryTest, RoundTripKeepsEveryField) {
    MultiStreamFile file(kMagic, Path(), 1);
    UDEntryInOSS_EX empty;
    empty.SetGrossPOS(3);
    empty.SetVerbSubtype(7);  // not a verb: stored as 0
    std::uint32_t emptyId = Store(file, empty);
    std::string bytes = StreamBytes(file, emptyId);
    // Even without any text the stream has 58 bytes. Byte 44 holds the gross POS and byte 45 the
    // verb subtype, the offsets the damage cases below rely on.
    EXPECT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes[44], 3);
    EXPECT_EQ(bytes[45], 0);

    UDEntryInOSS_EX verb;
    verb.SetGrossPOS(4);
    verb.SetVerbSubtype(2);
    verb.SetAlwaysUse(2);
    verb.SetLearningCount(3, -2048);
    verb.SetLearningFlags(4, 0xDEADBEEF);
    verb.SetSourceInflection(0, u"look up");
    // A long text in the last inflection shows that texts are read up to their ending zero,
    // whatever their length.
    verb.SetSourceInflection(4, std::u16string(6000, u'x'));
    verb.SetSemanticSlot(2, u"animate");
    verb.SetTranslation(u"\u8abf\u3079\u308b \U0001F600");
    verb.SetTranslationInflectionPattern(u"caf\u00e9");
    verb.SetPostposition(0, u"\u3092");
    verb.SetPostposition(1, u"\u306b");
    std::uint32_t verbId = Store(file, verb);

    file.SelectStream(verbId);
    UDEntryInOSS_EX back = UDEntryInOSS_EX::Read(file);
    EXPECT_TRUE(back.IsSameEntry(verb));
    // Always-use and the learning values are compared one by one, so the test does not depend on
    // IsSameEntry covering them.
    EXPECT_EQ(back.AlwaysUse(), 2u);
    EXPECT_EQ(back.LearningCount(3), -2048);
    EXPECT_EQ(back.LearningFlags(4), 0xDEADBEEFu);
    EXPECT_EQ(StreamBytes(file, verbId)[45], 2);

    file.SelectStream(emptyId);
    UDEntryInOSS_EX noun = UDEntryInOSS_EX::Read(file);
    EXPECT_EQ(noun.GrossPOS(), 3);
    EXPECT_EQ(noun.VerbSubtype(), 0u);
    EXPECT_TRUE(noun.Differs(verb));
}

TEST_F(UDEntryTest, DamagedStreamsAreRefused) {
    MultiStreamFile file(kMagic, Path(), 1);
    UDEntryInOSS_EX entry;
    entry.SetGrossPOS(4);
    entry.SetVerbSubtype(1);
    entry.SetSourceInflection(0, u"run");
    std::uint32_t id = Store(file, entry);
    std::string good = StreamBytes(file, id);

    struct Case {
        const char* name;
        std::string bytes;
        bool corrupt;  // CorruptUDFile, else UDEntryBadFormatException
    };
    // Copies the good bytes and changes a single one, leaving the original for the next case.
    auto with = [&](std::size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    // Streams that end too early raise UDEntryBadFormatException, while complete streams with a
    // value out of range raise CorruptUDFile. The cut at 45 bytes removes byte 45, the last one of
    // the fixed part.
    const Case cases[] = {
        {"short fixed part", good.substr(0, 45), false},
        {"last text without its zero", good.substr(0, good.size() - 1), false},
        {"gross POS 9", with(44, 9), true},
        {"gross POS 0", with(44, 0), true},
        {"verb subtype 10", with(45, 10), true},
        {"always-use 3", with(40, 3), true},
    };
    for (const Case& c : cases) {
        file.SelectStream(StoreBytes(file, c.bytes));
        if (c.corrupt) {
            EXPECT_THROW(UDEntryInOSS_EX::Read(file), CorruptUDFile) << c.name;
        } else {
            EXPECT_THROW(UDEntryInOSS_EX::Read(file), UDEntryBadFormatException) << c.name;
        }
    }
    // A noun's subtype byte is not read.
    file.SelectStream(StoreBytes(file, with(44, 3)));
    // Byte 45 still holds 1 from the verb these bytes came from, yet the noun reads back with
    // subtype 0.
    EXPECT_EQ(UDEntryInOSS_EX::Read(file).VerbSubtype(), 0u);
}

TEST(UDEntryNormalizeTest, TidiesByPartOfSpeech) {
    UDEntryInOSS_EX verb;
    verb.SetGrossPOS(4);
    verb.SetVerbSubtype(2);
    verb.SetPrepositionSubtype(1);
    verb.SetSourceInflection(0, u"  look \t up  ");
    verb.SetTranslation(u"\u3000\u8abf\u3079\u308b ");
    verb.SetPostposition(0, u"\u3092");
    verb.SetPostposition(1, u"\u306b");
    // Outer blanks go, inner runs of blanks and tabs become one space, and the ideographic space
    // U+3000 counts as a blank. The preposition subtype is cleared because the entry is a verb;
    // both postpositions stay because subtype 2 uses them.
    verb.Normalize();
    EXPECT_EQ(verb.SourceInflection(0), u"look up");
    EXPECT_EQ(verb.Translation(), u"\u8abf\u3079\u308b");
    EXPECT_EQ(verb.PrepositionSubtype(), 0);
    EXPECT_EQ(verb.Postposition(1), u"\u306b");
    // Subtype 5 takes no postposition, so tidying the same entry again empties both.
    verb.SetVerbSubtype(5);
    verb.Normalize();
    EXPECT_EQ(verb.Postposition(0), u"");
    EXPECT_EQ(verb.Postposition(1), u"");

    UDEntryInOSS_EX adverb;
    adverb.SetGrossPOS(2);
    adverb.SetVerbSubtype(3);
    adverb.SetSourceInflection(0, u"fast");
    adverb.SetSourceInflection(2, u"faster");
    adverb.SetLearningCount(2, 5);
    adverb.SetLearningFlags(2, 1);
    adverb.SetSemanticSlot(0, u"place");
    adverb.SetTranslationInflectionPattern(u"\u306f\u3084\u304f");
    adverb.SetPostposition(0, u"\u3092");
    // An adverb keeps none of the fields filled above that belong to other parts of speech.
    // Inflection 2 is emptied together with its learning count and flags, so no learning data
    // remains for a form that is gone.
    adverb.Normalize();
    EXPECT_EQ(adverb.VerbSubtype(), 0u);
    EXPECT_EQ(adverb.SourceInflection(2), u"");
    EXPECT_EQ(adverb.LearningCount(2), 0);
    EXPECT_EQ(adverb.LearningFlags(2), 0u);
    EXPECT_EQ(adverb.SemanticSlot(0), u"");
    EXPECT_EQ(adverb.TranslationInflectionPattern(), u"");
    EXPECT_EQ(adverb.Postposition(0), u"");
    // Tidying does not count as a check; the entry still has to pass Check.
    EXPECT_FALSE(adverb.IsValidated());
}

}  // namespace
}  // namespace mv
