/*
 * Weights live in an ordered map keyed by a fine POS and a paraphrase. Keys compare by
 * representation pointer and id, so separate handles to one record reach the same weight. Calls
 * for a single weight build a key and look it up, while the two resets by entry and id scan the
 * whole map.
 */
#include "engine/dictionary/temporary_learning_interface.h"

#include <functional>

namespace mv {

bool TempDict_EX_DictionaryLearningInterface::KeyOrder::operator()(const Key& a, const Key& b) const {
    // The paraphrase handle carries the entry of its owning fine POS.
    std::less<const EntryRep_EX*> before;
    // std::less orders pointers to unrelated objects consistently, which a bare < does not promise
    // and the map needs.
    if (a.finePOS.EntryRep() != b.finePOS.EntryRep()) return before(a.finePOS.EntryRep(), b.finePOS.EntryRep());
    if (a.finePOS.Id() != b.finePOS.Id()) return a.finePOS.Id() < b.finePOS.Id();
    if (a.paraphrase.EntryRep() != b.paraphrase.EntryRep()) {
        return before(a.paraphrase.EntryRep(), b.paraphrase.EntryRep());
    }
    return a.paraphrase.Id() < b.paraphrase.Id();
}

bool TempDict_EX_DictionaryLearningInterface::GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) {
    auto found = weights_.find(Key{std::move(finePOS), std::move(paraphrase)});
    // On a miss the caller's weight stays untouched.
    if (found == weights_.end()) return false;
    weight = found->second;
    return true;
}

void TempDict_EX_DictionaryLearningInterface::ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) {
    weights_.erase(Key{std::move(finePOS), std::move(paraphrase)});
}

void TempDict_EX_DictionaryLearningInterface::SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) {
    weights_.insert_or_assign(Key{std::move(finePOS), std::move(paraphrase)}, weight);
}

void TempDict_EX_DictionaryLearningInterface::ResetWeightsOfFinePOS(const EntryRep_EX* entry, FinePOSId id) {
    std::erase_if(weights_, [&](const auto& item) {
        return item.first.finePOS.EntryRep() == entry && item.first.finePOS.Id() == id;
    });
}

void TempDict_EX_DictionaryLearningInterface::ResetWeightsOfParaphrase(const EntryRep_EX* entry, ParaphraseId id) {
    // The paraphrase is the second half of the sort order, so its matches may be scattered through
    // the map.
    std::erase_if(weights_, [&](const auto& item) {
        return item.first.paraphrase.EntryRep() == entry && item.first.paraphrase.Id() == id;
    });
}

}  // namespace mv
