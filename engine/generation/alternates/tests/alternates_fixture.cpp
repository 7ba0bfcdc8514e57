/*
 * Each read or write of a weight is counted before anything else, then refused by exception if
 * locks are set to fail, and only after that takes the mutex and touches the map, so refused calls
 * count too.
 */
#include "engine/generation/alternates/tests/alternates_fixture.h"

#include "engine/memory/simple_file_lock.h"

namespace mv::testing {

bool CountingLearningInterface::GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) {
    ++gets;
    if (refuseLocks) throw LockAttemptFailed();
    std::lock_guard guard(lock_);
    auto it = weights_.find({finePOS.Id(), paraphrase.Id()});
    if (it == weights_.end()) return false;
    weight = it->second;
    return true;
}

void CountingLearningInterface::SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) {
    ++sets;
    if (refuseLocks) throw LockAttemptFailed();
    std::lock_guard guard(lock_);
    weights_[{finePOS.Id(), paraphrase.Id()}] = weight;
}

}  // namespace mv::testing
