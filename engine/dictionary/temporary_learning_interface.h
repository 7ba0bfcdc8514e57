#pragma once
// Learning weights of a temporary dictionary, kept in memory only. A
// recorded weight keeps the entries its key names alive.

#include <map>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

class TempDict_EX_DictionaryLearningInterface final : public DictionaryLearningInterface_<FinePOS_EX, Paraphrase_EX> {
public:
    void ResetAllWeights() override { weights_.clear(); }
    bool GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) override;
    void ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) override;
    void SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) override;
    // Weights can always be recorded; there is no file to attach.
    bool HasStatsFile() override { return true; }
    void SetStatsFile(const char*) override {}

    // Drops every weight whose fine POS, or whose paraphrase, is the one of
    // that entry and id.
    void ResetWeightsOfFinePOS(const EntryRep_EX* entry, FinePOSId id);
    void ResetWeightsOfParaphrase(const EntryRep_EX* entry, ParaphraseId id);
    std::size_t WeightCount() const { return weights_.size(); }

private:
    struct Key {
        FinePOS_EX finePOS;
        Paraphrase_EX paraphrase;
    };
    // By the fine POS's entry and id, then the paraphrase's entry and id.
    struct KeyOrder {
        bool operator()(const Key& a, const Key& b) const;
    };

    std::map<Key, float, KeyOrder> weights_;
};

}  // namespace mv
