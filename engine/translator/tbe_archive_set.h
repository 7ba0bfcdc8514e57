#pragma once
// The process-wide list of translation-memory archives that the
// per-sentence look-up consults, with the look-up options and what the
// look-ups of the current sentence accepted. A run with archives publishes
// its own while it holds the dictionary gate alone. The option fields are
// written by every chain's option refresh, also by runs that share the
// gate, so they are atomic.
//
// An archive that fails during a look-up is reported once and leaves the
// list for the rest of the run; the look-up goes on without it.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/archive_services.h"
#include "engine/memory/tbe_dictionary.h"
#include "engine/memory/tbe_record.h"

namespace mv {

class TBE_ArchiveSet {
public:
    // Told about an archive that failed and left the list.
    using FailureReporter = std::function<void(const TBEDictionary& archive, std::exception_ptr failure)>;

    static TBE_ArchiveSet& Instance();

    TBE_ArchiveSet() = default;
    TBE_ArchiveSet(const TBE_ArchiveSet&) = delete;
    TBE_ArchiveSet& operator=(const TBE_ArchiveSet&) = delete;

    std::size_t ArchiveCount() const;
    // Empties the list and forgets the reporter; returns the previous number.
    std::size_t ClearArchiveList();
    void Register(const ArchiveRepHandle& archive);
    void Unregister(const ArchiveRepHandle& archive);
    // To the position, clamped to the last one.
    void MoveTo(const ArchiveRepHandle& archive, std::size_t position);
    std::vector<ArchiveRepHandle> Archives() const;
    void SetFailureReporter(FailureReporter reporter);

    void ClearCandidates();
    // The first archive, in list order, whose match has a translation in the
    // formality.
    bool FindSentence(const std::string& sentence, TBERecord& record, std::int32_t formality, bool useFuzzy);
    // Each archive's trimmed hit or similar records, in list order.
    bool CollectSimilarSentences(const std::string& sentence, std::vector<TBERecord>& records,
                                 std::int32_t formality, std::int32_t threshold);
    // Those with a translation in the formality (or, when any formality is
    // allowed and none has one, the first).
    bool FindSimilarSentences(const std::string& sentence, std::vector<TBERecord>& records, std::int32_t formality,
                              std::int32_t threshold);
    bool FindSimilarSentences(const std::string& sentence, std::vector<TBERecord>& records, std::int32_t formality,
                              std::int32_t threshold, bool allowAnyFormality);

    std::vector<std::int32_t> CandidateScores() const;
    std::int32_t BestScore() const;

    std::atomic<bool> useFuzzy{true};
    std::atomic<bool> allowFuzzyMatchOfAnyFormality{false};
    std::atomic<std::int32_t> similarityThreshold{60};
    std::atomic<std::uint32_t> lastMatchKind{kArchiveMatchNone};

private:
    struct Failure {
        ArchiveRepHandle archive;
        std::exception_ptr error;
    };
    // Asks every archive in order until ask answers true; an archive that
    // throws leaves the list. Runs under the lock.
    template <class Ask>
    void AskArchives(Ask&& ask, std::vector<Failure>& failures);
    void Report(std::vector<Failure>& failures);

    mutable std::mutex lock_;
    std::vector<ArchiveRepHandle> archives_;
    ArchiveCandidates candidates_;
    FailureReporter reporter_;
};

}  // namespace mv
