#pragma once
// The kana and romaji tables, generated from data/*.txt at build time.

namespace mv::kana_data {

struct KanaRow {
    const char* kana;    // code page 932
    const char* romaji;
};

// Searched in row order; the first match wins.
extern const KanaRow kHiraganaRomaji[];
extern const int kHiraganaRomajiCount;
extern const KanaRow kKatakanaRomaji[];
extern const int kKatakanaRomajiCount;
// Whole romaji syllables to hiragana.
extern const KanaRow kRomajiKana[];
extern const int kRomajiKanaCount;

}  // namespace mv::kana_data
