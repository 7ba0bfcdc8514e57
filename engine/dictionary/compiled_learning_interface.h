#pragma once
// The learning interface a compiled dictionary hands out. The weights store
// that keeps weights in a file beside the learning folder is installed by
// the engine at start-up (SetCompiledLearningInterfaceFactory); until then a
// dictionary gets a store that keeps the weights in memory once a weights
// file has been named.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

using CompiledLearningInterface = DictionaryLearningInterface_<FinePOS_EX, Paraphrase_EX>;
using CompiledLearningInterfaceFactory = std::unique_ptr<CompiledLearningInterface> (*)();

// Null restores the in-memory store.
void SetCompiledLearningInterfaceFactory(CompiledLearningInterfaceFactory factory);
std::unique_ptr<CompiledLearningInterface> MakeCompiledLearningInterface();

// Weights kept per pair of ids while a weights file is named; nothing is
// written anywhere.
class InMemoryLearningInterface : public CompiledLearningInterface {
public:
    void ResetAllWeights() override;
    bool GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) override;
    void ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) override;
    void SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) override;
    bool HasStatsFile() override;
    void SetStatsFile(const char* path) override;

private:
    using Key = std::pair<FinePOSId, ParaphraseId>;

    std::mutex lock_;
    std::string path_;
    std::map<Key, float> weights_;
};

}  // namespace mv
