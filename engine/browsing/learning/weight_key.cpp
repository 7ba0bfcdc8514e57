/*
 * Turns a reading and one of its translations into the three texts that identify a weight, and
 * joins them into the single text used for sorting and lookup. MakeWeightKey gathers the parts;
 * source text and features pass through the code page conversion, and features are scrambled last.
 * These texts are stored in weights files, so changing how one is built leaves existing records
 * unmatched.
 */
#include "engine/browsing/learning/weight_key.h"

#include "engine/analysis/pos_names.h"
#include "platform/win32/codepage.h"

namespace mv {

std::u16string JoinedWeightKey(const WeightKey& key) {
    std::u16string joined;
    joined.reserve(key.sourceText.size() + key.sourceFeatures.size() + key.translationKey.size() + 2);
    joined += key.sourceText;
    joined += u'/';
    joined += key.sourceFeatures;
    joined += u'/';
    joined += key.translationKey;
    return joined;
}

std::u16string ScrambleFeatureText(std::u16string text) {
    // The cast wraps modulo 65536, so subtracting the same offset restores each unit.
    for (char16_t& unit : text) unit = static_cast<char16_t>(unit + kFeatureScrambleOffset);
    return text;
}

std::u16string WeightKeyWideText(const std::string& text) {
    std::u16string wide;
    if (TryToWide(text, CP_SJIS, wide)) return wide;
    return ToWide(text, CP_ACP);
}

std::u16string WeightKeySourceText(const FinePOS_EX& finePOS) {
    std::string text = finePOS.Entry().KeyText();
    GrammarCodeFields codes;
    finePOS.GrammarCodes(codes);
    bool first = true;
    for (const auto& code : codes) {
        // For "run" with "vt01", "X2" and "ab" this skips "X2" and gives "runvt01/ab"; the first
        // code kept follows the headword without a slash.
        if (code[0] < 'a' || code[0] > 'z') continue;
        if (!first) text += '/';
        text += code;
        first = false;
    }
    return WeightKeyWideText(text);
}

std::u16string WeightKeySourceFeatures(const FinePOS_EX& finePOS) {
    const char* name = POSName(finePOS.POSCode());
    // A std::string must not be built from null, so an unnamed code contributes an empty name.
    std::string text = name != nullptr ? name : "";
    GrammarCodeFields codes;
    finePOS.GrammarCodes(codes);
    text += '/';
    text += codes[0];
    return ScrambleFeatureText(WeightKeyWideText(text));
}

std::u16string WeightKeyTranslationKey(const Paraphrase_EX& paraphrase) {
    const std::string number = std::to_string(paraphrase.TranslationKey());
    // Digits and a minus sign are ASCII, so widening char by char is exact.
    return std::u16string(number.begin(), number.end());
}

WeightKey MakeWeightKey(const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase) {
    return {WeightKeySourceText(finePOS), WeightKeySourceFeatures(finePOS), WeightKeyTranslationKey(paraphrase)};
}

}  // namespace mv
