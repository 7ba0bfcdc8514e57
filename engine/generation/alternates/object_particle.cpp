/*
 * Works out which romaji particle a dictionary entry's case frames give the object, and swaps the
 * particle in front of a translated word when a newly chosen alternate needs another one.
 * AdjustObjectParticle reads the wanted particle from the chosen pair, finds the current one by
 * trying the particles of the word's alternates against the text before the word, and has
 * ReplaceParticleBeforeWord edit the sentence. A frame without a usable particle and an explicit
 * "wo" count as the same plain object marker. Particles are compared in romaji but replaced as
 * kana, so lengths and offsets in the sentence are UTF-16 units.
 */
#include "engine/generation/alternates/object_particle.h"

#include <array>
#include <optional>

#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/base/string_conversions.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/generation/alternates/target_word_analysis.h"
#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/romaji_converter.h"

namespace mv {

namespace {

// Words whose part of speech is not listed here keep their particle, whatever the case frames say.
constexpr std::array<std::string_view, 16> kFrameCodeNames = {
    "VT01", "VT07", "VI03", "VI04", "VI06", "VI07", "VI08", "VI12",
    "ADJ01", "ADJ02", "ADJ04", "ADJ05", "ADJ06", "ADJ07", "ADJ10", "ADJ13"};

// The role must match one of these exactly, upper and lower case included; a frame with another
// role yields no particle.
constexpr std::array<std::string_view, 4> kObjectRoles = {"Nom", "Acc", "PostP", "Gen"};

const std::string kWo = "wo";

bool IsFrameCode(int posCode) {
    const char* name = POSName(posCode);
    if (!name) return false;
    for (auto frame : kFrameCodeNames)
        if (frame == name) return true;
    return false;
}

bool IsBlank(char c) { return c == ' '; }
bool EndsToken(char c) { return c == ' ' || c == ':' || c == ')'; }

// Stops at the end of the text at the latest, so a substr at the result cannot throw when the
// start lies within the text.
std::size_t NextNonBlank(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

std::size_t TokenEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && !EndsToken(text[at])) ++at;
    return at;
}

// "(PREP", blanks, an optional ":", an optional "=", then "DEL03".
bool IsDeletedPrepositionFrame(std::string_view group) {
    // Byte 0 is the opening bracket that the caller split the group at.
    std::size_t at = NextNonBlank(group, 1);
    if (group.substr(at, 4) != "PREP") return false;
    at = NextNonBlank(group, at + 4);
    if (at < group.size() && group[at] == ':') at = NextNonBlank(group, at + 1);
    if (at < group.size() && group[at] == '=') at = NextNonBlank(group, at + 1);
    return group.substr(at, 5) == "DEL03";
}

// For "(PREP =ni :PostP)" the first token "PREP" and the blank are skipped, "=" introduces the
// particle "ni", and the role after the colon is "PostP", which is known, so "ni" is returned.
std::string ParticleOfCaseFrame(std::string_view group) {
    std::size_t at = 1;
    while (at < group.size() && !EndsToken(group[at])) ++at;
    while (at < group.size() && EndsToken(group[at])) ++at;
    // The second token has to be marked with "+" or "="; "(X)" runs to its end here and gives no
    // particle.
    if (at >= group.size() || (group[at] != '+' && group[at] != '=')) return "";
    const std::size_t start = at + 1;
    const std::size_t end = TokenEnd(group, start);
    const std::string particle(group.substr(start, end - start));
    // The search starts at the end of the particle, so a colon directly behind it, as in
    // "+ni:Acc", is found too.
    const std::size_t colon = group.find(':', end);
    if (colon == std::string_view::npos) return "";
    const std::size_t roleStart = NextNonBlank(group, colon + 1);
    const std::string_view role = group.substr(roleStart, TokenEnd(group, roleStart) - roleStart);
    for (auto known : kObjectRoles)
        if (role == known) return particle;
    return "";
}

// The romaji of the sentence before the word.
std::string RomajiBefore(const std::u16string& translation, std::size_t end) {
    const std::u16string before = translation.substr(0, end);
    return KanaToRomaji(WideToMultiByteString(before.c_str())).romaji;
}

// Alternates are tried in list order and the first whose particle ends the romaji before the word
// wins. The result is never an empty string, because a missing particle is tried as "wo"; nullopt
// means that none of them stands there.
std::optional<std::string> FindCurrentParticle(const std::vector<EntryPairHandles>& alternates,
                                               const std::u16string& translation, std::size_t wordStart) {
    const std::string before = RomajiBefore(translation, wordStart);
    for (const auto& pair : alternates) {
        std::string particle = ObjectParticleOfCaseFrames(pair.paraphrase.CaseFrameRules());
        if (particle.empty()) particle = kWo;
        if (before.size() >= particle.size() && before.compare(before.size() - particle.size(), particle.size(), particle) == 0)
            return particle;
    }
    return std::nullopt;
}

std::u16string KanaOf(const std::string& romaji) { return MultiByteToWideString(RomajiToKanaString(romaji).c_str()); }

}  // namespace

std::string ObjectParticleOfCaseFrames(std::string_view rules) {
    if (rules.empty()) return "";
    std::vector<std::string_view> groups;
    std::size_t at = 0;
    while (true) {
        at = NextNonBlank(rules, at);
        // Anything but an opening bracket ends the scan and the groups read so far count: "(A) x
        // (B)" yields only "(A)". An unclosed group ends it the same way.
        if (at >= rules.size() || rules[at] != '(') break;
        const std::size_t close = rules.find(')', at);
        if (close == std::string_view::npos) break;
        groups.push_back(rules.substr(at, close - at + 1));
        at = close + 1;
    }
    if (groups.empty()) return "";
    std::size_t chosen = groups.size() - 1;
    // Steps back one group at most; a deleted-preposition frame standing alone gives no particle.
    if (IsDeletedPrepositionFrame(groups[chosen])) {
        if (chosen == 0) return "";
        --chosen;
    }
    return ParticleOfCaseFrame(groups[chosen]);
}

void ReplaceParticleBeforeWord(const std::string& from, const std::string& to, std::vector<DictSourceInfo>& words,
                               std::size_t wordIndex, std::u16string& translation) {
    if (wordIndex >= words.size() || words[wordIndex].TargetRanges().empty()) return;
    const std::u16string fromText = KanaOf(from);
    const std::u16string toText = KanaOf(to);
    const std::size_t wordStart = words[wordIndex].TargetRanges().front().start;
    // Without the first test the unsigned subtraction below would wrap around for a word near the
    // start of the sentence.
    if (wordStart < fromText.size() || wordStart > translation.size()) return;
    const std::size_t b = wordStart - fromText.size();
    // Nothing has been changed up to here, so a particle that is not exactly in front of the word
    // leaves both text and spans as they were.
    if (translation.compare(b, fromText.size(), fromText) != 0) return;
    translation.replace(b, fromText.size(), toText);
    // Signed, because the new particle may be shorter: with one character less, delta is -1 and a
    // span starting at 10 then starts at 9.
    const auto delta = static_cast<std::int64_t>(toText.size()) - static_cast<std::int64_t>(fromText.size());
    if (delta == 0) return;
    // The spans of all words are moved, not just this word's. One that starts at the particle
    // itself keeps its start, and lengths are not touched.
    for (auto& word : words)
        for (auto& range : word.TargetRanges())
            if (range.start > b) range.start = static_cast<std::uint32_t>(range.start + delta);
}

void AdjustObjectParticle(const std::vector<EntryPairHandles>& alternates, const EntryPairHandles& chosen,
                          std::vector<DictSourceInfo>& words, std::size_t wordIndex, std::u16string& translation) {
    if (wordIndex >= words.size() || words[wordIndex].TargetRanges().empty()) return;
    const DictSourceInfo& word = words[wordIndex];
    // The low byte of the target part of speech is the conjugation code; only verbs (2) and
    // adjectival words (3) go on.
    const int gross = GrossClassOfConjugationCode(static_cast<int>(word.TargetPOS() & 0xFF));
    if (gross != 2 && gross != 3) return;
    const int posCode = GrammarCategoryToPOSCode(static_cast<int>(word.SourcePOS()));
    if (!IsFrameCode(posCode)) return;
    // An alternate of another gross part of speech than the source word leaves the sentence alone.
    if (GrossPOSOfCode(chosen.finePOS.POSCode()) != GrossPOSOfCode(posCode)) return;
    const std::string wanted = ObjectParticleOfCaseFrames(chosen.paraphrase.CaseFrameRules());
    const auto current = FindCurrentParticle(alternates, translation, word.TargetRanges().front().start);
    if (!current) return;
    // Four outcomes follow. With "ni" in the sentence, a plain wish turns it into "wo" and a wish
    // for "kara" turns it into "kara"; with "wo" in the sentence, only a wish for another particle
    // changes it. Equal particles change nothing.
    const bool wantedIsPlain = wanted.empty() || wanted == kWo;
    if (!current->empty() && *current != kWo) {
        if (wantedIsPlain) ReplaceParticleBeforeWord(*current, kWo, words, wordIndex, translation);
        else if (wanted != *current) ReplaceParticleBeforeWord(*current, wanted, words, wordIndex, translation);
    } else if (!wantedIsPlain) {
        ReplaceParticleBeforeWord(kWo, wanted, words, wordIndex, translation);
    }
}

}  // namespace mv
