/*
 * Forwards weight requests for a reading and its paraphrase to a StatsFile that other helpers may
 * share. The key is built before lock_ is taken, and the lock is then held through the call so
 * that SetStatsFile can't detach the file in the middle of it. lock_ protects only this helper's
 * pointer; the records have the file's own lock, taken second.
 */
#include "engine/browsing/learning/compiled_learning_interface_helper.h"

#include "engine/browsing/learning/stats_file.h"
#include "engine/browsing/learning/stats_file_registry.h"
#include "engine/browsing/learning/weight_key.h"

namespace mv {

Dictionary_EX_70Compiled_LearningInterface_Helper::~Dictionary_EX_70Compiled_LearningInterface_Helper() {
    SetStatsFile(nullptr);
}

void Dictionary_EX_70Compiled_LearningInterface_Helper::ResetAllWeights() {
    std::lock_guard guard(lock_);
    if (file_) file_->ResetAllWeights();
}

bool Dictionary_EX_70Compiled_LearningInterface_Helper::GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase,
                                                                  float& weight) {
    const WeightKey key = MakeWeightKey(finePOS, paraphrase);
    std::lock_guard guard(lock_);
    // With no file attached, weight is left as the caller set it.
    return file_ != nullptr && file_->GetWeight(key, weight);
}

void Dictionary_EX_70Compiled_LearningInterface_Helper::ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) {
    const WeightKey key = MakeWeightKey(finePOS, paraphrase);
    std::lock_guard guard(lock_);
    if (file_) file_->ResetWeight(key);
}

void Dictionary_EX_70Compiled_LearningInterface_Helper::SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase,
                                                                  float weight) {
    const WeightKey key = MakeWeightKey(finePOS, paraphrase);
    std::lock_guard guard(lock_);
    if (file_) file_->SetWeight(key, weight);
}

bool Dictionary_EX_70Compiled_LearningInterface_Helper::HasStatsFile() {
    std::lock_guard guard(lock_);
    return file_ != nullptr;
}

void Dictionary_EX_70Compiled_LearningInterface_Helper::SetStatsFile(const char* path) {
    std::lock_guard guard(lock_);
    // The exchange clears file_ before Detach runs, so a throw from Detach or Attach can't leave a
    // pointer to a file this helper no longer holds.
    if (file_) StatsFileRegistry::Instance().Detach(std::exchange(file_, nullptr));
    if (path) file_ = StatsFileRegistry::Instance().Attach(path);
}

namespace {

std::unique_ptr<CompiledLearningInterface> MakeStoreLearningInterface() {
    return std::make_unique<Dictionary_EX_70Compiled_LearningInterface_Helper>();
}

}  // namespace

// The factory is set by function address and creates a separate helper for each call.
void InstallLearningWeightsStore() { SetCompiledLearningInterfaceFactory(&MakeStoreLearningInterface); }

}  // namespace mv
