/*
 * Splits an inflected Japanese word into its dictionary part, its ending and the rest, and
 * rebuilds the dictionary form. AnalyseTargetWord picks a conjugation record by gross class and a
 * row by conjugation code, turns the word into romaji and offers each cell of the row to
 * MatchInflectionEnding, which keeps the best match in a BestEnding. The winning cell gives the
 * form index and the trailing text. The base form is then spelled with the stem and ending of form
 * 0, and the unchanged start of the word gets its own characters back.
 */
#include "engine/generation/alternates/target_word_analysis.h"

#include <algorithm>
#include <cstring>

#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/japanese_conjugation.h"
#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/romaji_converter.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {

namespace {

using conjugation_data::ConjugationCell;

// The top six bits of a cell's flags are compared with the same bits of the target part of speech.
constexpr std::uint16_t kFormFlagBits = 0xFC00;
// The ending only has to begin the remaining text; what follows it becomes the trailing text.
constexpr std::uint16_t kEndingMayContinue = 0x0001;
// Has an effect only when the cell's stem modifier really ends the dictionary part.
constexpr std::uint16_t kPreferredWithStem = 0x0002;

// Codes whose stem loses its "w" before a vowel (買w- → 買い).
bool DropsWBeforeVowel(int code) {
    switch (code) {
        case 40: case 41: case 115: case 122: case 130: case 139: case 155: return true;
        default: return false;
    }
}

// strchr also finds the terminating zero, so a zero byte has to be ruled out separately.
bool IsVowel(char c) { return std::strchr("aeiou", c) != nullptr && c != '\0'; }

// The running best ending of one word.
struct BestEnding {
    bool found = false;
    std::size_t suffixLength = 0;
    std::size_t stemLength = 0;
    bool formFlag = false;
    bool preferred = false;
};

// Whether the item beats the best so far (and then becomes it).
bool MatchInflectionEnding(const ConjugationCell& item, std::uint16_t trgPOS, std::string_view text,
                           std::string_view dictionaryPart, BestEnding& best) {
    const std::uint16_t formFlags = item.flags & kFormFlagBits;
    // Every form bit of the cell must be set in the word's part of speech. A cell without form
    // bits fits every word.
    if ((formFlags & trgPOS) != formFlags) return false;
    const std::string_view suffix = item.ending;
    if (item.flags & kEndingMayContinue) {
        if (text.substr(0, suffix.size()) != suffix) return false;
    } else if (text != suffix) {
        return false;
    }
    const std::string_view stem = item.stemModifier;
    // A stem modifier that does not fit does not reject the cell; it just counts as length 0 in
    // the comparison.
    const std::size_t stemLength = !stem.empty() && EndsWithText(dictionaryPart, stem) ? stem.size() : 0;
    const bool preferred = (item.flags & kPreferredWithStem) && stemLength > 0;
    const bool flagged = item.flags >= 1024;

    // A preferred cell beats the others, then the longer ending wins, and only a tie in both looks
    // at form bits and stem length.
    bool wins;
    if (!best.found) {
        wins = true;
    } else if (preferred != best.preferred) {
        wins = preferred;
    } else if (suffix.size() != best.suffixLength) {
        wins = suffix.size() > best.suffixLength;
    } else if (!flagged) {
        // A cell without form bits never displaces one that has them, and otherwise needs a
        // strictly longer stem, so the earlier form survives a full tie.
        wins = !best.formFlag && best.stemLength < stemLength;
    } else {
        wins = !best.formFlag || best.stemLength < stemLength;
    }
    if (wins) best = BestEnding{true, suffix.size(), stemLength, flagged, preferred};
    return wins;
}

// The byte length of the word that the romaji up to byte `end` covers: the
// word offset of the last character start at or before it.
std::size_t CoveredBytes(const RomajiWithMap& romaji, std::size_t end, std::size_t wordLength) {
    if (end >= romaji.romaji.size()) return wordLength;
    // A zero marks a byte with no word offset of its own, so the walk goes back to one that has
    // it. With positions 0, 0, 2, 0 and end 3, byte 2 is found and the answer is 2.
    for (std::size_t i = end + 1; i-- > 0;)
        if (romaji.positions[i] != 0) return std::min<std::size_t>(romaji.positions[i], wordLength);
    return 0;
}

}  // namespace

std::uint16_t GrossClassOfConjugationCode(int conjugationCode) {
    return static_cast<std::uint16_t>(GrossClassOfJapaneseCategory(ConjugationCodeToJapaneseCategory(conjugationCode)));
}

const conjugation_data::ConjugationRecord* ConjugationRecordOfGrossClass(int grossClass) {
    if (grossClass == 2) return JapaneseConjugationTableRecord(0);
    if (grossClass == 3) return JapaneseConjugationTableRecord(1);
    return nullptr;
}

const conjugation_data::ConjugationRow* FindConjugationRow(const conjugation_data::ConjugationRecord& record,
                                                           int conjugationCode) {
    for (int i = 0; i < record.rowCount; ++i)
        if (record.rows[i].conjugationCode == conjugationCode) return &record.rows[i];
    return nullptr;
}

const conjugation_data::ConjugationCell* ConjugationCellOf(const conjugation_data::ConjugationRow& row, int form) {
    // A row may hold fewer cells than the record has forms, so callers looping up to formCount
    // must expect null.
    return form >= 0 && form < row.cellCount ? &row.cells[form] : nullptr;
}

bool EndsWithText(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return false;
    const std::size_t start = text.size() - suffix.size();
    std::size_t characters = 0;
    // Equal bytes are not enough in Shift-JIS, where the second byte of a character can have the
    // value of an ASCII letter.
    return text.substr(start) == suffix && SjisIsWholeChars(text, start, characters);
}

TargetWordAnalysis AnalyseTargetWord(std::string_view targetWord, std::uint16_t trgPOS, std::uint16_t dictWordLen,
                                     std::uint16_t grossClass) {
    TargetWordAnalysis result;
    // Set first so that each early return below hands back the word unchanged with index -1.
    result.baseForm = std::string(targetWord);
    const auto* record = ConjugationRecordOfGrossClass(grossClass);
    if (!record || dictWordLen == 0xFFFF) return result;
    const int code = trgPOS & 0xFF;
    const auto* row = FindConjugationRow(*record, code);
    if (!row) return result;

    RomajiWithMap romaji = KanaToRomaji(targetWord);
    std::string& work = romaji.romaji;
    // The dictionary word's part of the romaji, in bytes.
    std::size_t split = SjisByteCount(work, dictWordLen);
    std::size_t characters = 0;
    // True when the word's romaji is shorter than the dictionary word or the split would fall
    // inside a character.
    const bool beyond = !SjisIsWholeChars(work, split, characters) || characters < dictWordLen;
    // From here on cut is the number of bytes at the start of the original word that may be copied
    // into the base form.
    std::size_t cut = beyond ? targetWord.size() : CoveredBytes(romaji, split, targetWord.size());

    // With 買い as "買i" and a dictionary length of 2, split is 3 and the vowel sits inside the
    // dictionary part. Inserting "w" gives "買wi", and the unchanged split now separates "買w" from
    // the ending "i".
    if (!beyond && split > 0 && DropsWBeforeVowel(code)) {
        const std::size_t last = SjisLastCharStart(work, split);
        if (last + 1 == split && IsVowel(work[last])) {
            work.insert(last, 1, 'w');
            // The map must stay parallel to the romaji: the "w" takes over the vowel's word offset
            // and the vowel gets none.
            romaji.positions.insert(romaji.positions.begin() + static_cast<std::ptrdiff_t>(last), romaji.positions[last]);
            romaji.positions[last + 1] = 0;
            // The vowel's kana, two bytes in Shift-JIS, now belongs to the ending; for 買い cut
            // drops from 4 to 2, which leaves 買.
            cut = cut >= 2 ? cut - 2 : 0;
        }
    }

    // Both views point into work, so they are taken after the insertion above and must not be used
    // once work is edited below. The min keeps substr from throwing when the split lies past the
    // end.
    const std::string_view text = std::string_view(work).substr(std::min(split, work.size()));
    const std::string_view dictionaryPart = std::string_view(work).substr(0, std::min(split, work.size()));
    BestEnding best;
    const ConjugationCell* winner = nullptr;
    for (int form = 0; form < record->formCount; ++form) {
        const ConjugationCell* item = ConjugationCellOf(*row, form);
        if (item && MatchInflectionEnding(*item, trgPOS, text, dictionaryPart, best)) {
            winner = item;
            result.endingIndex = static_cast<std::int16_t>(form);
        }
    }
    if (!winner) return result;

    // Copied out now, because the edits below overwrite the text it is taken from.
    result.trailingText = std::string(text.substr(best.suffixLength));
    // Form 0 serves as the dictionary form.
    const ConjugationCell* base = ConjugationCellOf(*row, 0);
    const std::string_view winnerStem = winner->stemModifier;
    std::size_t end = dictionaryPart.size();
    if (!winnerStem.empty() && EndsWithText(dictionaryPart, winnerStem)) {
        const std::size_t at = end - winnerStem.size();
        // Only the word's unchanged start keeps its characters.
        const std::size_t stemStart =
            SjisByteCount(work, dictWordLen - std::min<std::size_t>(dictWordLen, winnerStem.size()));
        // The stem is about to be respelled, so the original characters may be kept only up to
        // where it starts.
        cut = std::min(cut, CoveredBytes(romaji, stemStart, targetWord.size()));
        // A base stem longer than the form's is kept whole.
        const std::string_view baseStem = base ? base->stemModifier : "";
        // Overwrites in place and may run into the ending: with a dictionary part of 5 bytes, a
        // form stem of 1 and a base stem of 2, bytes 4 and 5 are replaced and end becomes 6.
        work.replace(at, std::min(baseStem.size(), work.size() - at), baseStem);
        end = std::max(end, at + baseStem.size());
    }
    // Drops the matched ending and everything behind it before the base ending is added.
    work.resize(std::min(end, work.size()));
    work += '-';
    if (base) work += base->ending;
    std::string baseForm = RomajiToKanaText(work, false);
    std::size_t whole = 0;
    // The copy is made only when cut falls between two characters of the new text as well;
    // otherwise half a character would remain.
    if (baseForm.size() >= cut && SjisIsWholeChars(baseForm, cut, whole))
        baseForm.replace(0, cut, targetWord.substr(0, cut));
    result.baseForm = std::move(baseForm);
    return result;
}

}  // namespace mv
