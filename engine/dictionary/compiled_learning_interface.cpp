/*
 * Decides which weight store a new dictionary receives and implements the one that lives in
 * memory. The factory pointer is shared by the whole process, and a change to it affects stores
 * made afterwards, not those already handed out. Each in-memory store guards its map and its path
 * with one mutex, taken by every method here.
 */
#include "engine/dictionary/compiled_learning_interface.h"

#include <atomic>

namespace mv {
namespace {

std::atomic<CompiledLearningInterfaceFactory> gFactory{nullptr};

}  // namespace

void SetCompiledLearningInterfaceFactory(CompiledLearningInterfaceFactory factory) { gFactory.store(factory); }

std::unique_ptr<CompiledLearningInterface> MakeCompiledLearningInterface() {
    // The pointer is loaded once, so the test and the call see the same value even if another
    // thread changes the factory in between.
    if (CompiledLearningInterfaceFactory factory = gFactory.load()) return factory();
    return std::make_unique<InMemoryLearningInterface>();
}

void InMemoryLearningInterface::ResetAllWeights() {
    std::lock_guard guard(lock_);
    weights_.clear();
}

// When the pair has no weight, the result is false and the caller's variable is left as it was.
bool InMemoryLearningInterface::GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) {
    std::lock_guard guard(lock_);
    auto found = weights_.find({finePOS.Id(), paraphrase.Id()});
    if (found == weights_.end()) return false;
    weight = found->second;
    return true;
}

void InMemoryLearningInterface::ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) {
    std::lock_guard guard(lock_);
    weights_.erase({finePOS.Id(), paraphrase.Id()});
}

void InMemoryLearningInterface::SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) {
    std::lock_guard guard(lock_);
    weights_[{finePOS.Id(), paraphrase.Id()}] = weight;
}

bool InMemoryLearningInterface::HasStatsFile() {
    std::lock_guard guard(lock_);
    return !path_.empty();
}

void InMemoryLearningInterface::SetStatsFile(const char* path) {
    std::lock_guard guard(lock_);
    // A std::string must not be built from a null pointer, so null becomes the empty path, which
    // HasStatsFile reports as no file.
    path_ = path != nullptr ? path : "";
}

}  // namespace mv
