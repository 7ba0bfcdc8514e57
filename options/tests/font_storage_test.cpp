// The font page's storage: a font like the language's default deletes the
// value, any other is written as exactly 60 little-endian bytes and read
// back by the suite's shared font reader.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "options/font_storage.h"

namespace mv::options {
namespace {

using FontStorageTest = client::testing::QtTest;

// Checks how WriteFont decides between writing and deleting a language's value, and the exact
// bytes it writes. The tests write through WriteFont and look at the result in two ways: Stored
// gives the raw value, empty when there is none, and GetSharedFontForLanguage gives a font, the
// stored one with true and the language's standard one with false. The standard font is also what
// WriteFont compares with, so the tests derive their variants from it. NormalisedFont is checked
// apart, without storage.
std::vector<BYTE> Stored(const char* language) {
    std::vector<BYTE> bytes;
    client::MVPrefsFile_FontPrefs().ReadBinary(language, bytes);
    return bytes;
}

TEST_F(FontStorageTest, AnotherFontIsWrittenAsItsSixtyBytes) {
    client::LogFontA font;
    font.lfHeight = -16;
    // Four different bytes, so a wrong byte order would show: little-endian storage gives 04 03 02
    // 01.
    font.lfWidth = 0x01020304;
    font.lfEscapement = 5;
    font.lfOrientation = -2;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 2;
    font.lfStrikeOut = 3;
    font.lfCharSet = 128;
    font.lfOutPrecision = 4;
    font.lfClipPrecision = 5;
    font.lfQuality = 6;
    font.lfPitchAndFamily = 0x31;
    font.SetFaceName("Noto Sans CJK JP");
    WriteFont("Japanese", font);

    // The fixed part is 28 bytes. -16 becomes F0 FF FF FF, -2 becomes FE FF FF FF, and the weight
    // 700, 0x02BC, becomes BC 02 00 00.
    std::vector<BYTE> golden = {0xF0, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00,
                                0xFE, 0xFF, 0xFF, 0xFF, 0xBC, 0x02, 0x00, 0x00, 1,    2,    3,    128,
                                4,    5,    6,    0x31};
    const char face[] = "Noto Sans CJK JP";
    golden.insert(golden.end(), face, face + std::strlen(face));
    // The 16 letters of the face bring the length to 44; the zeros fill the rest of the 32-byte
    // name field, 28 + 32 = 60.
    golden.resize(60, 0);
    EXPECT_EQ(Stored("Japanese"), golden);

    const client::LogFontA back = client::GetSharedFontForLanguage("Japanese", true);
    // Comparing raw memory works because the fields leave no padding. It also demands that the
    // unused tail of the face name matches.
    EXPECT_EQ(std::memcmp(&back, &font, sizeof font), 0) << "the suite reads back what the page wrote";
}

TEST_F(FontStorageTest, AFontLikeTheDefaultDeletesTheValue) {
    const client::LogFontA standard = client::GetSharedFontForLanguage("Korean", false);
    client::LogFontA other = standard;
    // Three units of height are enough to differ from the standard font, so there is a value for
    // the next write to delete.
    other.lfHeight -= 3;
    WriteFont("Korean", other);
    ASSERT_EQ(Stored("Korean").size(), 60u);

    // Only the compared fields count: another character set, escapement or
    // quality is still the default.
    client::LogFontA same = standard;
    same.lfCharSet = 1;
    same.lfEscapement = 900;
    same.lfQuality = 4;
    WriteFont("Korean", same);
    EXPECT_TRUE(Stored("Korean").empty());

    // The unary plus turns each lambda into a plain function pointer; without it the lambdas have
    // different types and cannot share a list. Weight, italic, pitch and face are each changed
    // alone, and flipping 0x20 in a Latin letter changes nothing but its case.
    for (auto change : {+[](client::LogFontA& f) { f.lfWeight += 100; }, +[](client::LogFontA& f) { f.lfItalic = 1; },
                        +[](client::LogFontA& f) { f.lfPitchAndFamily ^= 2; },
                        +[](client::LogFontA& f) { f.lfFaceName[0] ^= 0x20; }}) {
        client::LogFontA changed = standard;
        change(changed);
        WriteFont("Korean", changed);
        EXPECT_EQ(Stored("Korean").size(), 60u);
        // Clears the value again, so the next round cannot pass on bytes left by this one.
        WriteFont("Korean", standard);
        EXPECT_TRUE(Stored("Korean").empty());
    }
}

TEST_F(FontStorageTest, AFaceOrSizeChoiceNormalisesTheFont) {
    client::LogFontA font;
    font.lfHeight = -20;
    font.lfWidth = 7;
    font.lfEscapement = 1;
    font.lfOrientation = 2;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfCharSet = 128;
    font.lfOutPrecision = font.lfClipPrecision = font.lfQuality = 3;
    font.lfPitchAndFamily = 0x31;
    font.SetFaceName("Face");
    // Height, weight, italic and face survive. The character set becomes 1, the default one, and
    // the other checked fields go to zero, so nothing tied to the previous face is carried over.
    const client::LogFontA normal = NormalisedFont(font);
    EXPECT_EQ(normal.lfHeight, -20);
    EXPECT_EQ(normal.lfWeight, 700);
    EXPECT_EQ(normal.lfItalic, 1);
    EXPECT_EQ(normal.FaceName(), "Face");
    EXPECT_EQ(normal.lfCharSet, 1);
    // The byte fields are widened to int so that the list has a single element type.
    for (int zero : {normal.lfWidth, normal.lfEscapement, normal.lfOrientation, int{normal.lfOutPrecision},
                     int{normal.lfClipPrecision}, int{normal.lfQuality}, int{normal.lfPitchAndFamily}})
        EXPECT_EQ(zero, 0);
}

}  // namespace
}  // namespace mv::options
