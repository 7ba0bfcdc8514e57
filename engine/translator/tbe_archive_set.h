#pragma once
// The process-wide list of translation-memory archives that the
// per-sentence look-up consults. A run with archives publishes its own
// while it holds the dictionary gate alone; the matching itself belongs to
// the archive reader, which installs its ArchiveSearch. The option fields
// are written by every chain's option refresh, also by runs that share the
// gate, so they are atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/archive_services.h"

namespace mv {

// One archive record: its translations in the three formalities (code
// page 932, possibly empty) and its archive's dictionary number.
struct TBERecord {
    std::string da;
    std::string desu;
    std::string dearu;
    std::uint16_t dictionaryNumber = 0;
};

// Match kinds.
inline constexpr std::uint32_t kArchiveMatchNone = 4;

class ArchiveSearch {
public:
    // True at the first record, in list order, that matches the key and has
    // a translation in the formality; sets the match kind.
    virtual bool FindSentence(const std::vector<ArchiveRepHandle>& archives, const std::string& key,
                              TBERecord& record, std::int32_t formality, bool fuzzy, std::uint32_t& matchKind) = 0;
    // The best candidate first.
    virtual bool FindSimilarSentences(const std::vector<ArchiveRepHandle>& archives, const std::string& key,
                                      std::vector<TBERecord>& candidates, std::int32_t formality,
                                      std::int32_t threshold, std::uint32_t& matchKind) = 0;

protected:
    ~ArchiveSearch() = default;
};

class TBE_ArchiveSet {
public:
    static TBE_ArchiveSet& Instance();

    TBE_ArchiveSet() = default;
    TBE_ArchiveSet(const TBE_ArchiveSet&) = delete;
    TBE_ArchiveSet& operator=(const TBE_ArchiveSet&) = delete;

    std::size_t ArchiveCount() const;
    // Empties the list; returns the previous number.
    std::size_t ClearArchiveList();
    void Register(const ArchiveRepHandle& archive);
    std::vector<ArchiveRepHandle> Archives() const;

    void ClearCandidates();
    bool FindSentence(const std::string& key, TBERecord& record, std::int32_t formality, bool fuzzy);
    bool FindSimilarSentences(const std::string& key, std::vector<TBERecord>& candidates, std::int32_t formality,
                              std::int32_t threshold);

    // The reader's matching (null: nothing matches). Must outlive its use.
    void SetSearch(ArchiveSearch* search);

    std::atomic<bool> useFuzzy{true};
    std::atomic<bool> allowFuzzyMatchOfAnyFormality{false};
    std::atomic<std::int32_t> similarityThreshold{85};
    std::atomic<std::uint32_t> lastMatchKind{kArchiveMatchNone};

private:
    mutable std::mutex lock_;
    std::vector<ArchiveRepHandle> archives_;
    std::vector<TBERecord> candidates_;
    ArchiveSearch* search_ = nullptr;
};

}  // namespace mv
