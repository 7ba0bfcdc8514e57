/*
 * Builds the text and word description for an alternate the client switches to, giving it the
 * inflection the replaced target word had. FindSentenceEnding recovers that word's ending from the
 * set's analysed words. BuildChosenInflection then looks up the same ending in the new word's
 * conjugation table and joins stem, ending and trailing text in romaji before converting to kana.
 * Without a usable table cell it falls back to the dictionary translation.
 */
#include "engine/generation/alternates/chosen_inflection.h"

#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/generation/alternates/target_word_analysis.h"
#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/romaji_converter.h"
#include "engine/generation/text/sjis_text.h"
#include "engine/generation/word_endings.h"

namespace mv {

namespace {

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    SjisIsWholeChars(text, text.size(), count);
    return count;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Removes the stem marks of the stored text's romaji tail, so that the
// form's stem can replace the dictionary form's.
void DropTailHyphens(std::string& buffer) {
    // Walks back over letters, hyphens and spaces, so hyphens before any other character are kept.
    // A stored "ka-ku" becomes "kaku".
    std::size_t start = buffer.size();
    while (start > 0 && (buffer[start - 1] == '-' || buffer[start - 1] == ' ' || IsAsciiLetter(buffer[start - 1])))
        --start;
    // A letter that is the second byte of a double-byte character stays.
    std::size_t characters = 0;
    while (start < buffer.size() && !SjisIsWholeChars(buffer, start, characters)) ++start;
    std::string tail;
    for (std::size_t i = start; i < buffer.size(); ++i)
        if (buffer[i] != '-') tail += buffer[i];
    buffer.replace(start, std::string::npos, tail);
}

}  // namespace

SentenceEnding FindSentenceEnding(const AlternateWordSet& set, std::string_view targetWord, const AltWordInfo& info) {
    // The text alone is not enough: conjugation code, form flags and dictionary word length must
    // agree too, while dictID and srcPOS are not compared.
    for (const auto& known : set.knownTargetWords)
        if (known.trgPOS == info.trgPOS && known.dictWordLen == info.dictWordLen && known.targetText == targetWord)
            return {known.endingIndex, known.trailingText};
    return {};
}

ChosenInflection BuildChosenInflection(std::string_view targetWord, const AltWordInfo& info,
                                       const AlternateWordSet& set, std::unique_ptr<EntryPairHandles> pair) {
    ChosenInflection result{std::nullopt, info};
    AltWordInfo& out = result.info;
    if (!pair) {
        // Without a pair the text stays unset. Only the conjugation code survives from trgPOS, so
        // 0x8412 becomes 0x0012.
        out.trgPOS &= 0x00FF;
        out.dictWordLen = kUnknownDictWordLen;
        out.dictID = kTemporaryDictionaryID;
        return result;
    }
    const Paraphrase_EX& paraphrase = pair->paraphrase;
    const std::string stored = paraphrase.StoredTranslation();
    const std::string shown = ApplyDigitWidth(set, RomajiToKanaText(stored, true));
    out.dictWordLen = static_cast<std::uint16_t>(CharacterCount(KanaToRomaji(shown).romaji));

    int code = JapaneseCategoryToConjugationCode(paraphrase.ConjugationClass());
    // Assigning the code also clears the old form flags. A code out of range becomes 0, which
    // rules out the table lookup below.
    if (code >= 0 && code <= 0xFF) out.trgPOS = static_cast<std::uint16_t>(code);
    else code = 0;
    out.srcPOS = static_cast<std::uint32_t>(POSCodeToGrammarCategory(pair->finePOS.POSCode()));

    const std::uint16_t number = DictionaryOfPair(*pair).DictionaryNumber();
    switch (DictionaryKindOfNumber(number)) {
        case 0: case 1: case 2: out.dictID = number; break;
        case 4: out.dictID = kTemporaryDictionaryID; break;
        // For other kinds the client's dictID is kept.
        default: break;
    }

    const auto* record = ConjugationRecordOfGrossClass(GrossClassOfConjugationCode(code));
    // The lookup needs the caller's `info`, because `out` already holds the new word's trgPOS and
    // dictWordLen and would no longer match.
    const SentenceEnding ending = FindSentenceEnding(set, targetWord, info);
    const auto* row = record && code != 0 && ending.endingIndex >= 0 ? FindConjugationRow(*record, code) : nullptr;
    const auto* item = row ? ConjugationCellOf(*row, ending.endingIndex) : nullptr;
    const auto* base = row ? ConjugationCellOf(*row, 0) : nullptr;
    std::string text;
    if (item && base) {
        // The mask lets through just the form flags in bits 10-15: code 0x12 with flags 0x8400
        // gives 0x8412.
        out.trgPOS |= item->flags & 0xFC00;
        std::string buffer = stored;
        const std::string_view itemStem = item->stemModifier;
        if (!itemStem.empty()) {
            DropTailHyphens(buffer);
            std::uint16_t count = 0;
            const std::size_t at = EndingStart(buffer, base->stemModifier, count);
            // The first `count` characters of the form's stem are left out. The cap matters
            // because substr throws when its start lies past the end.
            buffer.replace(at, std::string::npos, itemStem.substr(std::min<std::size_t>(count, itemStem.size())));
        }
        buffer += '-';
        buffer += item->ending;
        // Added before the conversion, so the trailing text passes through it together with stem
        // and ending.
        buffer += ending.trailingText;
        text = RomajiToKanaText(buffer, false);
    } else {
        text = paraphrase.Translation();
    }
    result.text = ApplyDigitWidth(set, text);
    return result;
}

}  // namespace mv
