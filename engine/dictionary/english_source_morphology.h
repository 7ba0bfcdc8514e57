#pragma once
// Offers, besides the text itself, each text with one word replaced by a
// spelling variant; entries found through a variant are copied into the
// temporary dictionary with a lower weight, so that they lose against
// entries of the word as written.

#include "engine/dictionary/derivation_memo.h"
#include "engine/dictionary/entry_acceptor.h"

namespace mv {

class Morphology_E_Source_RewriterRuleSetRep final : public RuleSet<Entry_EX>::RuleSetRep_ {
public:
    explicit Morphology_E_Source_RewriterRuleSetRep(SharedDerivationMemo memo);
    static RuleSet<Entry_EX> MakeRuleSet(SharedDerivationMemo memo = nullptr) {
        return RuleSet<Entry_EX>(new Morphology_E_Source_RewriterRuleSetRep(std::move(memo)));
    }
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) override;
    RuleSetRep_* Clone() const override { return new Morphology_E_Source_RewriterRuleSetRep(memo_); }

private:
    SharedDerivationMemo memo_;
};

class PValueLoweringEntryAcceptor {
public:
    class PValueLoweringEntryAcceptorRep final : public EntryAcceptor<Entry_EX>::EntryAcceptorRep_ {
    public:
        explicit PValueLoweringEntryAcceptorRep(SharedDerivationMemo memo) : memo_(std::move(memo)) {}
        bool Accept(Entry_EX& entry, Dictionary_EX& temporaryDictionary) override;
        EntryAcceptorRep_* Clone() const override { return new PValueLoweringEntryAcceptorRep(memo_); }
        void Finish() override {}

    private:
        SharedDerivationMemo memo_;
    };

    static EntryAcceptor<Entry_EX> Make(SharedDerivationMemo memo) {
        return EntryAcceptor<Entry_EX>(new PValueLoweringEntryAcceptorRep(std::move(memo)));
    }
};

// The weight a variant-found reading gets: 4096 lower, saturated.
std::int16_t LoweredVariantWeight(std::int16_t weight);

}  // namespace mv
