#pragma once
// The named interfaces of a user dictionary: learning weights kept in the
// entry groups themselves, the file's figures, and the way browsing reaches
// the groups and the file object to edit them.

#include <mutex>

#include "engine/dictionary/user/user_dictionary.h"
#include "platform/com/com_ptr.h"

namespace mv {

// The weight after that many learning steps from 0.0: at most 100 are
// counted, and a count below 0 takes none.
float LearningWeightOfSteps(long steps);

// Weights live in each inflection's learning value and flags: with any of
// the flag bits 0x0B set the value is a 16-bit fixed-point weight (2048 =
// 1.0), otherwise it counts learning steps. Exists only while learning is on.
class UDStatisticsInterface final : public DictionaryLearningInterface_<FinePOS_EX, Paraphrase_EX> {
public:
    explicit UDStatisticsInterface(UDFileInterfaces files) : files_(std::move(files)) {}

    // Rewrites every group with all learning values and flags 0.
    void ResetAllWeights() override;
    // Always true: every inflection has a weight, within [-1, 1].
    bool GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) override;
    void ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) override;
    // Stored saturated to the 16-bit range; NaN throws E_INVALIDARG and
    // changes nothing.
    void SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) override;
    bool HasStatsFile() override { return true; }
    // The weights live in the file itself.
    void SetStatsFile(const char*) override {}

private:
    std::mutex lock_;
    UDFileInterfaces files_;
};

class Dictionary_EX_UD_MiscDictInfoIface final : public MiscelaneousDictionaryInfoInterface_ {
public:
    explicit Dictionary_EX_UD_MiscDictInfoIface(UDFileInterfaces files) : files_(std::move(files)) {}

    int NumberOfEntries() override { return static_cast<int>(files_.NumberOfEntries()); }
    int FileSize() override { return static_cast<int>(files_.FileSize()); }
    // Whether the file can be changed, whatever the dictionary's own answer.
    bool IsModifiable() override { return files_.IsModifiable(); }

private:
    UDFileInterfaces files_;
};

class Dict_EX50_UDBrowsingAndEditingInterface final : public UDBrowsingAndEditingInterface_ {
public:
    Dict_EX50_UDBrowsingAndEditingInterface(DictionaryRep_EX_50UserDict* dictionary, const UDFileInterfaces& files);

    // The paraphrase must be of this dictionary; any other throws
    // E_INVALIDARG.
    IUnknown* EntryGroupOf(const Paraphrase_EX& paraphrase) override;
    IDispatch* FileObject() override;

private:
    DictionaryRep_EX_50UserDict* dictionary_;
    ComPtr<IDispatch> file_;
};

}  // namespace mv
