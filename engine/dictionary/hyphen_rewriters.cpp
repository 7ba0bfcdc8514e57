/*
 * Turns a looked-up text into the list of spellings to try, and copies readings and translations
 * from one entry to another. Both rule sets collect strings, pair each with a trivial acceptor and
 * return an iterator that owns its results, so nothing points back to the caller's text. Copying
 * an entry takes two levels: CopyFinePOSInto creates the reading, then CopyParaphraseInto adds
 * translations to it, one call for each, in the order ParaphrasesInCopyOrder gives.
 */
#include <algorithm>
#include "engine/dictionary/hyphen_rewriters.h"

#include <cstring>
#include <vector>

#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/iterator_reps.h"

namespace mv {

namespace {

// Lead bytes of two-byte characters in code page 932. The gap from 0xA1 to 0xDF holds the
// half-width katakana, which are single bytes.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The empty test is needed because all_of is true for an empty range.
bool IsLowerWord(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "Re", "Pre": a capital, then lower-case letters only.
bool IsCapitalisedLowerWord(const std::string& text) {
    return text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && IsLowerWord(text.substr(1));
}

// The first hyphen that is a character of its own, not a trail byte.
std::size_t FindHyphen(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end has no partner to skip, so it is examined like a single
        // byte.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (c == '-') return i;
    }
    return std::string::npos;
}

void ReplaceAll(std::string& text, const char* from, const char* to) {
    const auto length = std::strlen(from);
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, length, to);
        // Stepping over the inserted text keeps the search from matching inside a replacement, so
        // the loop ends even if the new text contains the old.
        at += std::strlen(to);
    }
}

// Keeps the order of the texts and does not remove duplicates.
ForwardIterator<RuleApplicationResult<Entry_EX>> Trivially(const std::vector<std::string>& texts) {
    std::vector<RuleApplicationResult<Entry_EX>> results;
    for (const auto& text : texts)
        results.push_back(MakeRuleApplicationResult(text, TrivialEntryAcceptor<Entry_EX>::Make()));
    return MakeForwardIterator(std::move(results));
}

}  // namespace

RuleApplicationResult<Entry_EX> MakeRuleApplicationResult(const std::string& text, EntryAcceptor<Entry_EX> acceptor) {
    RuleApplicationResult<Entry_EX> result;
    // One byte is held back for the terminator. The limit counts bytes, not characters.
    const auto length = std::min(text.size(), RuleApplicationResult<Entry_EX>::kTextSize - 1);
    std::memcpy(result.text, text.data(), length);
    result.text[length] = '\0';
    result.acceptor = std::move(acceptor);
    return result;
}

std::string ReplaceHyphenPseudoWords(const std::string& text) {
    std::string result = text;
    ReplaceAll(result, "zxqHYPHEN", "-");
    return result;
}

std::string ReplaceZXJPseudoWords(const std::string& text) {
    if (text.find("zxj") == std::string::npos) return text;
    // The replacements contain no letters, so the output of one pair can never form the
    // pseudo-word of another and the order of the pairs does not matter.
    static const char* const kPairs[][2] = {{"zxjDASH", "--"},  {"zxjOPENQ", "\""}, {"zxjCLOSEQ", "\""},
                                            {"zxjBULLET", "*"}, {"zxjMINUS", "-"},  {"zxjPLUS", "+"}};
    std::string result = text;
    for (const auto& pair : kPairs) ReplaceAll(result, pair[0], pair[1]);
    return result;
}

ForwardIterator<RuleApplicationResult<Entry_EX>> HyphenRewriter_EX_RewriterRuleSetRep::Apply(
    const char* text, MaybeAnyLongerCallback* callback) {
    const std::string whole(text);
    const auto hyphen = FindHyphen(whole);
    // The search runs before pseudo-words are replaced, so a text whose only hyphen is written
    // "zxqHYPHEN" is not split and gives a single result.
    if (hyphen == std::string::npos) return Trivially({ReplaceHyphenPseudoWords(whole)});
    // With the hyphen last, the right half may still be to come, so the caller is told that a
    // longer text could match. This call itself returns just the whole text, as the right part is
    // empty.
    if (hyphen + 1 == whole.size() && callback != nullptr) callback->MaybeAnyLonger();
    std::vector<std::string> texts{ReplaceHyphenPseudoWords(whole)};
    // Only the first hyphen splits the text: "well-to-do" gives "well" and "to-do", and so the
    // extra spellings "wellto-do" and "well to-do". Blanks around the hyphen are dropped from the
    // parts but stay in the spelling as written.
    const auto left = ReplaceHyphenPseudoWords(TrimTrailingSpaceNarrow(whole.substr(0, hyphen)));
    const auto right = ReplaceHyphenPseudoWords(TrimLeadingSpaceNarrow(whole.substr(hyphen + 1)));
    // The empty tests guard back() and front(), which are undefined on an empty string. Both
    // neighbours of the hyphen must be letters, so "F-16" is looked up only as written.
    if (!left.empty() && !right.empty() && IsAsciiLetter(static_cast<unsigned char>(left.back())) &&
        IsAsciiLetter(static_cast<unsigned char>(right.front()))) {
        texts.push_back(left + right);
        texts.push_back(left + " " + right);
        // Re-open, Pre-install at the start of a sentence: only the capital of the first word
        // keeps the prefix rules (which refuse a capitalised word from a lower-case stem) away.
        if (IsCapitalisedLowerWord(left) && IsLowerWord(right)) {
            // Adding 32 lowers an ASCII capital. "Re-open" thus yields five texts: "Re-open",
            // "Reopen", "Re open", "reopen" and "re open"; "Re-Open" stops at three.
            const std::string lowered = static_cast<char>(left[0] + 32) + left.substr(1);
            texts.push_back(lowered + right);
            texts.push_back(lowered + " " + right);
        }
    }
    return Trivially(texts);
}

ForwardIterator<RuleApplicationResult<Entry_EX>> ZXJRewriter_EX_RewriterRuleSetRep::Apply(const char* text,
                                                                                        MaybeAnyLongerCallback*) {
    return Trivially({ReplaceZXJPseudoWords(text)});
}

FinePOS_EX CopyFinePOSInto(const Entry_EX& destination, const FinePOS_EX& source) {
    // The reading must exist first, because the setters below address it by its id. Its
    // translations are not copied here.
    FinePOS_EX copy = destination.AddFinePOS();
    EntryRep_EX* to = copy.EntryRep();
    const FinePOSId id = copy.Id();
    to->SetPOSCode(id, source.POSCode());
    to->SetFinePOSFlagA(id, source.FinePOSFlagA());
    to->SetFinePOSFlagB(id, source.FinePOSFlagB());
    to->SetPriority(id, source.Priority());
    to->SetFinePOSDomainOnly(id, source.FinePOSDomainOnly());
    to->SetHiddenForm(id, source.IsHiddenForm());
    to->SetCannotBeginSentence(id, source.CannotBeginSentence());
    to->SetCannotEndSentence(id, source.CannotEndSentence());
    to->SetFinePOSWeight(id, source.FinePOSWeight());
    GrammarCodeFields codes;
    source.GrammarCodes(codes);
    to->SetGrammarCodes(id, codes);
    // Without tags in the source, the new reading keeps the state it was created with.
    if (source.DomainTagCount() > 0) to->SetDomainTags(id, source.DomainTags());
    return copy;
}

Paraphrase_EX CopyParaphraseInto(const FinePOS_EX& destination, const Paraphrase_EX& source) {
    Paraphrase_EX copy = destination.AddParaphrase();
    EntryRep_EX* to = copy.EntryRep();
    const ParaphraseId id = copy.Id();
    to->SetStoredTranslation(id, source.StoredTranslation());
    to->SetConjugationClass(id, source.ConjugationClass());
    to->SetCaseFrameRules(id, source.CaseFrameRules());
    to->SetUsageCondition(id, source.UsageCondition());
    to->SetParaphraseDomainOnly(id, source.ParaphraseDomainOnly());
    to->SetParaphraseDomains(id, source.ParaphraseDomains());
    SemanticSlot slots[3];
    source.SemanticSlots(slots);
    to->SetSemanticSlots(id, slots);
    to->SetTranslationKey(id, source.TranslationKey());
    to->SetParaphraseWeight(id, source.ParaphraseWeight());
    // The learned weight is kept by the dictionary's learning interface, not in the translation,
    // so it is carried over separately and filed under the new reading and translation. Nothing is
    // written when either dictionary has no such interface or the source reports no weight.
    auto* from = source.Entry().GetDictionary().GetLearningInterface(false);
    auto* into = copy.Entry().GetDictionary().GetLearningInterface(false);
    float weight = 0.0f;
    if (from != nullptr && into != nullptr && from->GetWeight(source.FinePOSOfParaphrase(), source, weight))
        into->SetWeight(destination, copy, weight);
    return copy;
}

// The iterator only runs forward, so the translations are gathered and then reversed: A, B, C
// comes back as C, B, A, and adding each at the front restores A, B, C.
std::vector<Paraphrase_EX> ParaphrasesInCopyOrder(const FinePOS_EX& source) {
    std::vector<Paraphrase_EX> paraphrases;
    for (auto pps = source.Paraphrases(); !pps.AtEnd(); pps.Next()) paraphrases.push_back(pps.Current());
    std::reverse(paraphrases.begin(), paraphrases.end());
    return paraphrases;
}

}  // namespace mv
