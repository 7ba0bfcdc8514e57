/*
 * Widens an English look-up to variants of the words in the text. Apply pairs each text to look up
 * with an acceptor, and for variant texts that acceptor turns a matched entry into a lowered copy
 * in the temporary dictionary. The acceptors share one memo, so an entry already copied under a
 * headword is not copied again.
 */
#include "engine/dictionary/english_source_morphology.h"

#include <cstring>
#include <vector>

#include "engine/dictionary/english_word_forms.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/dictionary/hyphen_rewriters.h"
#include "engine/dictionary/iterator_reps.h"

namespace mv {

namespace {

// Puts each variant back into the full text. In "he likes tea" the word "likes" starts at 3, so a
// variant "like" is joined as the first 3 bytes, "like" and " tea". The results, text and memo are
// borrowed and must outlive the sink.
class xxCompositeWordOutputter final : public E_Source_Morphology_Rewriter::OutputSink {
public:
    xxCompositeWordOutputter(std::vector<RuleApplicationResult<Entry_EX>>& results, const char* textStart,
                             const SharedDerivationMemo& memo)
        : results_(results), textStart_(textStart), memo_(memo) {}

    void SetWord(const char* wordStart, const char* after) {
        wordStart_ = wordStart;
        after_ = after;
    }
    void Output(const char* variant) override {
        const auto before = static_cast<std::size_t>(wordStart_ - textStart_);
        // Longer texts are dropped, as a dictionary look-up finds nothing beyond 255 bytes.
        if (std::strlen(variant) + std::strlen(after_) + before > 255) return;
        std::string joined(textStart_, before);
        joined += variant;
        joined += after_;
        results_.push_back(MakeRuleApplicationResult(joined, PValueLoweringEntryAcceptor::Make(memo_)));
    }

private:
    std::vector<RuleApplicationResult<Entry_EX>>& results_;
    const char* textStart_;
    const char* wordStart_ = nullptr;
    const char* after_ = "";
    const SharedDerivationMemo& memo_;
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int16_t LoweredVariantWeight(std::int16_t weight) {
    // Computed as int so the clamp sees the true value: 1000 gives -3096, while -30000 gives
    // -34096 and becomes -32768.
    const int lowered = static_cast<int>(weight) - 4096;
    return static_cast<std::int16_t>(lowered < -32768 ? -32768 : lowered);
}

Morphology_E_Source_RewriterRuleSetRep::Morphology_E_Source_RewriterRuleSetRep(SharedDerivationMemo memo)
    : memo_(memo ? std::move(memo) : std::make_shared<DerivationMemo>()) {}

ForwardIterator<RuleApplicationResult<Entry_EX>> Morphology_E_Source_RewriterRuleSetRep::Apply(
    const char* text, MaybeAnyLongerCallback*) {
    // The unchanged text comes first with an acceptor of its own, and is the sole result for a
    // blank text.
    std::vector<RuleApplicationResult<Entry_EX>> results{
        MakeRuleApplicationResult(text, TrivialEntryAcceptor<Entry_EX>::Make())};
    xxCompositeWordOutputter outputter(results, text, memo_);
    const char* cursor = text;
    while (true) {
        while (*cursor != '\0' && IsBlank(*cursor)) ++cursor;
        if (*cursor == '\0') break;
        const char* start = cursor;
        while (*cursor != '\0' && !IsBlank(*cursor)) ++cursor;
        const std::string word(start, cursor);
        // Must precede GenerateVariants, whose output is joined using this position. One word is
        // replaced at a time, so two words with two variants each give at most 1 + 2 + 2 = 5
        // results.
        outputter.SetWord(start, cursor);
        E_Source_Morphology_Rewriter::GenerateVariants(word.c_str(), outputter);
    }
    return MakeForwardIterator(std::move(results));
}

bool PValueLoweringEntryAcceptor::PValueLoweringEntryAcceptorRep::Accept(Entry_EX& entry,
                                                                         Dictionary_EX& temporaryDictionary) {
    // Refused before anything is added to the temporary dictionary.
    if (IsUserDictionaryNumber(entry.GetDictionary().DictionaryNumber())) return false;
    const std::string headword = entry.KeyText();
    Entry_EX derived = FindOrAddTemporaryEntry(temporaryDictionary, headword);
    // Being static, it has one address, so Find and Record name the same derivation.
    static const char kLowering = 0;
    if (memo_->Find(entry, DerivationMemo::kWholeEntry, &kLowering, headword) == nullptr) {
        for (auto fps = entry.FinePOSes(); !fps.AtEnd(); fps.Next()) {
            const FinePOS_EX f = fps.Current();
            FinePOS_EX copy = CopyFinePOSInto(derived, f);
            copy.EntryRep()->SetFinePOSWeight(copy.Id(), LoweredVariantWeight(copy.FinePOSWeight()));
            copy.EntryRep()->SetPriority(copy.Id(), 0);
            const FinePOS_EX base = f.BaseForm();
            // Ids are comparable only within one entry, so both tests are needed to tell that a
            // reading is its own base.
            if (base.EntryRep()->IsSameEntry(f.EntryRep()) && base.Id() == f.Id()) {
                for (const Paraphrase_EX& p : ParaphrasesInCopyOrder(f)) CopyParaphraseInto(copy, p);
            } else {
                // An inflected reading takes its translations through its base, which is copied
                // under its own headword and does not get the lowered weight.
                FinePOS_EX baseCopy =
                    CopyFinePOSInto(FindOrAddTemporaryEntry(temporaryDictionary, base.Entry().KeyText()), base);
                for (const Paraphrase_EX& p : ParaphrasesInCopyOrder(base)) CopyParaphraseInto(baseCopy, p);
                copy.EntryRep()->SetBaseForm(copy.Id(), baseCopy);
            }
        }
        memo_->Record(entry, DerivationMemo::kWholeEntry, &kLowering, headword, true);
    }
    // Replaced last, because the loop and the memo still need the original entry.
    entry = derived;
    return true;
}

}  // namespace mv
