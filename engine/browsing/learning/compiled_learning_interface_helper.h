#pragma once
// The learning interface of the compiled dictionaries: weights kept in the
// dictionary's weights file, shared with every other dictionary of the
// process that names the same file.

#include <mutex>

#include "engine/dictionary/compiled_learning_interface.h"

namespace mv {

class StatsFile;

class Dictionary_EX_70Compiled_LearningInterface_Helper : public CompiledLearningInterface {
public:
    Dictionary_EX_70Compiled_LearningInterface_Helper() = default;
    // Detaches the weights file (its last holder writes it back).
    ~Dictionary_EX_70Compiled_LearningInterface_Helper() override;

    // Without a weights file there is nothing to read or change: GetWeight
    // answers false and the others do nothing.
    void ResetAllWeights() override;
    bool GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) override;
    void ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) override;
    void SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) override;
    bool HasStatsFile() override;
    // Detaches the current file; with a path, attaches that path's shared
    // file. An opening failure is thrown, leaving no file attached.
    void SetStatsFile(const char* path) override;

private:
    std::mutex lock_;
    StatsFile* file_ = nullptr;
};

// Makes every compiled dictionary opened from now on keep its weights in its
// weights file.
void InstallLearningWeightsStore();

}  // namespace mv
