#include <gtest/gtest.h>

#include <vector>

#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/kana_tables_data.h"
#include "engine/generation/text/romaji_converter.h"
#include "testsupport/cp932_text.h"

namespace mv {
namespace {

using testing::Sjis;
using testing::Utf8;

TEST(KanaRomajiTest, Conversions) {
    struct Case {
        const char* kana;
        const char* romaji;
    };
    const Case cases[] = {
        {"きゃ", "kia"},  // small ゃ is "a"
        {"キャ", "kiYA"},
        {"しちつふ", "sitituhu"},
        {"フウゥ", "huuU"},
        {"ヴァ", "vuA"},
        {"ケーキ", "ke:ki"},
        {"かった", "kaQta"},
        {"ほん", "hoN"},
        {"をゐ", "woゐ"},         // a kana no row holds passes through
        {"ヲ", "ヲ"},             // katakana has no "wo" row
        {"ヵヶ", "KAKE"},
        {"漢字a1", "漢字a1"},
        {"ｶ", "ｶ"},              // half-width katakana is one byte, not looked up
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.romaji, Utf8(KanaToRomaji(Sjis(c.kana)).romaji)) << c.kana;
}

TEST(KanaRomajiTest, PositionMap) {
    const RomajiWithMap result = KanaToRomaji(Sjis("aキャン"));
    EXPECT_EQ("akiYAN", result.romaji);
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0, 3, 0, 5}), result.positions);

    std::vector<std::uint16_t> positions{7};
    EXPECT_EQ("kiYA", KanaToRomajiWithMap(Sjis("キャ"), &positions));
    EXPECT_EQ((std::vector<std::uint16_t>{7, 0, 0, 2, 0}), positions) << "appended to what the list held";
    EXPECT_EQ("kiYA", KanaToRomajiWithMap(Sjis("キャ"), nullptr));
}

TEST(KanaRomajiTest, ALoneLeadByteIsCopied) {
    EXPECT_EQ("ka\x82", KanaToRomaji(Sjis("か") + "\x82").romaji);
    EXPECT_EQ(3u, KanaToRomaji(Sjis("か") + "\x82").positions.size());
}

// Every syllable of the romaji table comes back from its kana, except those
// whose kana the kana tables read otherwise: "wi", "wu", "we" (plain vowels)
// and the y-combinations (small ゃゅょ read as vowels).
TEST(KanaRomajiTest, SyllableRowsRoundTrip) {
    for (int i = 0; i < kana_data::kRomajiKanaCount; ++i) {
        const std::string syllable = kana_data::kRomajiKana[i].romaji;
        const std::string kana = kana_data::kRomajiKana[i].kana;
        EXPECT_EQ(kana, RomajiToKanaString(syllable)) << syllable;
        const std::string back = KanaToRomaji(kana).romaji;
        if (syllable == "wi" || syllable == "wu" || syllable == "we")
            EXPECT_EQ(syllable.substr(1), back);
        else if (syllable.size() == 3 && syllable[1] == 'y')
            EXPECT_EQ(std::string(1, syllable[0]) + "i" + syllable[2], back) << syllable;
        else
            EXPECT_EQ(syllable, back);
    }
}

// Every kana row converts to romaji and back, except the rows that first-match
// or the romaji table make unreachable.
TEST(KanaRomajiTest, KanaRowsRoundTrip) {
    for (int i = 0; i < kana_data::kHiraganaRomajiCount; ++i) {
        const std::string kana = kana_data::kHiraganaRomaji[i].kana;
        const std::string romaji = kana_data::kHiraganaRomaji[i].romaji;
        if (i < 3 || romaji == "wi" || romaji == "wu" || romaji == "we") continue;  // ゃゅょ; い う え twice
        EXPECT_EQ(romaji, KanaToRomaji(kana).romaji) << Utf8(kana);
        EXPECT_EQ(kana, RomajiToKanaString(romaji)) << romaji;
    }
    int katakanaChecked = 0;
    for (int i = 0; i < kana_data::kKatakanaRomajiCount; ++i) {
        const std::string kana = kana_data::kKatakanaRomaji[i].kana;
        const std::string romaji = kana_data::kKatakanaRomaji[i].romaji;
        if (KanaToRomaji(kana).romaji != romaji) {
            // Only the rows shadowed by an earlier one: "wu" (ウ), "fu" (フ), "WU" (ゥ).
            EXPECT_TRUE(romaji == "wu" || romaji == "fu" || romaji == "WU") << romaji;
            continue;
        }
        const std::string hiragana = RomajiToKanaString(romaji);
        if (KanaOfSyllable(romaji)) {
            EXPECT_EQ(romaji, KanaToRomaji(hiragana).romaji) << romaji;
        }
        ++katakanaChecked;
    }
    EXPECT_EQ(84, katakanaChecked);
}

}  // namespace
}  // namespace mv
