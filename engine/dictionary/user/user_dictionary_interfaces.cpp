/*
 * Reads and changes the learned weights of user entries, and hands out the COM objects behind the
 * file and its groups. A weight is stored per inflection as a count with flags that tell how to
 * read it. To change one, the code clones the group, alters the clone and puts it in the file with
 * ReplaceEntry. Nothing is written to disk here; the dictionary saves when learning ends.
 */
#include "engine/dictionary/user/user_dictionary_interfaces.h"

#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "engine/base/learning_weight.h"

#include "platform/win32/errors.h"

namespace mv {

namespace {

constexpr long kFixedPointFlags = 0x0B;
constexpr double kFixedPointOne = 2048.0;

EntryRep_EX_50UserDict& UserEntryOf(EntryRep_EX* entry) {
    return dynamic_cast<EntryRep_EX_50UserDict&>(*entry);
}

// With a flag of the mask set, the low 16 bits are a signed fixed-point number: 1024 gives 0.5 and
// 0xFC00 gives -0.5. Otherwise count is a number of learning steps.
float WeightOf(long count, long flags) {
    float weight = (flags & kFixedPointFlags) != 0
                       ? static_cast<float>(static_cast<std::int16_t>(count & 0xFFFF) / kFixedPointOne)
                       : LearningWeightOfSteps(count);
    if (weight < -1.0f) weight = -1.0f;
    if (weight > 1.0f) weight = 1.0f;
    return weight;
}

// floor(weight * 2048) within the 16-bit range: a large weight stays large
// instead of wrapping round to a negative one.
long FixedPointOf(float weight) {
    // Flooring moves negative weights away from zero: 0.3 becomes 614, -0.3 becomes -615.
    const double scaled = std::floor(static_cast<double>(weight) * kFixedPointOne);
    if (scaled < INT16_MIN) return INT16_MIN;
    if (scaled > INT16_MAX) return INT16_MAX;
    return static_cast<long>(scaled);
}

}  // namespace

// Zero or negative steps give 0, and more than 100 count as 100, which bounds the loop.
float LearningWeightOfSteps(long steps) {
    constexpr long kMostSteps = 100;
    if (steps > kMostSteps) steps = kMostSteps;
    float weight = 0.0f;
    for (long i = 0; i < steps; ++i) weight = IncrementLearningWeight(weight);
    return weight;
}

void UDStatisticsInterface::ResetAllWeights() {
    std::lock_guard guard(lock_);
    UDEntryIteratorRef iterator = files_.Entries();
    while (true) {
        bool atEnd = true;
        CheckUDCall(iterator->AtEnd(atEnd));
        if (atEnd) break;
        const UDEntryGroupPtr group = UDIteratorCurrent(*iterator);
        const UDEntryGroupPtr copy = group.Clone();
        for (int i = 0; i < 5; ++i) {
            copy.SetLearningFlags(i, 0);
            copy.SetLearningCount(i, 0);
        }
        // The replacement's iterator stands on the new group, so the walk goes on from there.
        if (UDEntryBidirectionalIteratorRef replaced = files_.ReplaceEntry(group, copy)) iterator = std::move(replaced);
        CheckUDCall(iterator->Next());
    }
}

bool UDStatisticsInterface::GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) {
    std::lock_guard guard(lock_);
    const UDEntryGroupPtr& group = UserEntryOf(paraphrase.EntryRep()).Group();
    const int inflection = UserEntryOf(finePOS.EntryRep()).Inflection();
    weight = WeightOf(group.LearningCount(inflection), group.LearningFlags(inflection));
    return true;
}

void UDStatisticsInterface::ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) {
    // This stores a fixed-point zero with the flags set, whereas ResetAllWeights clears them; both
    // read as 0.
    SetWeight(std::move(finePOS), std::move(paraphrase), 0.0f);
}

void UDStatisticsInterface::SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) {
    // NaN would pass both range tests in FixedPointOf and reach the integer cast.
    if (std::isnan(weight)) throw E_INVALIDARG;
    std::lock_guard guard(lock_);
    const UDEntryGroupPtr& group = UserEntryOf(paraphrase.EntryRep()).Group();
    const int inflection = UserEntryOf(finePOS.EntryRep()).Inflection();
    const long value = FixedPointOf(weight);
    const long flags = group.LearningFlags(inflection) | kFixedPointFlags;
    const UDEntryGroupPtr copy = group.Clone();
    copy.SetLearningCount(inflection, value);
    copy.SetLearningFlags(inflection, flags);
    // The held group changes only after this succeeds, so a throw leaves it as it was.
    files_.ReplaceEntry(group, copy);
    // The entries made from this group read the weight the file now holds.
    group.SetLearningCount(inflection, value);
    group.SetLearningFlags(inflection, flags);
}

Dict_EX50_UDBrowsingAndEditingInterface::Dict_EX50_UDBrowsingAndEditingInterface(
    DictionaryRep_EX_50UserDict* dictionary, const UDFileInterfaces& files)
    : dictionary_(dictionary) {
    if (files.File()) {
        IDispatch* file = files.File()->Dispatch();
        file_ = file;
        // Dispatch gave one reference to the caller; file_ keeps its own.
        if (file) file->Release();
    }
}

IUnknown* Dict_EX50_UDBrowsingAndEditingInterface::EntryGroupOf(const Paraphrase_EX& paraphrase) {
    auto* entry = dynamic_cast<EntryRep_EX_50UserDict*>(paraphrase.EntryRep());
    if (entry == nullptr || entry->Owner() != dictionary_) throw E_INVALIDARG;
    return entry->Group().Ref()->ComObject();
}

IDispatch* Dict_EX50_UDBrowsingAndEditingInterface::FileObject() {
    // The added reference belongs to the caller, who must release it.
    if (file_) file_->AddRef();
    return file_.Get();
}

}  // namespace mv
