#include "engine/translator/tbe_archive_set.h"

namespace mv {

TBE_ArchiveSet& TBE_ArchiveSet::Instance() {
    static TBE_ArchiveSet set;
    return set;
}

std::size_t TBE_ArchiveSet::ArchiveCount() const {
    std::lock_guard guard(lock_);
    return archives_.size();
}

std::size_t TBE_ArchiveSet::ClearArchiveList() {
    std::vector<ArchiveRepHandle> previous;
    {
        std::lock_guard guard(lock_);
        previous.swap(archives_);
    }
    return previous.size();
}

void TBE_ArchiveSet::Register(const ArchiveRepHandle& archive) {
    std::lock_guard guard(lock_);
    archives_.push_back(archive);
}

std::vector<ArchiveRepHandle> TBE_ArchiveSet::Archives() const {
    std::lock_guard guard(lock_);
    return archives_;
}

void TBE_ArchiveSet::ClearCandidates() {
    std::lock_guard guard(lock_);
    candidates_.clear();
}

bool TBE_ArchiveSet::FindSentence(const std::string& key, TBERecord& record, std::int32_t formality, bool fuzzy) {
    std::lock_guard guard(lock_);
    if (!search_) return false;
    std::uint32_t kind = lastMatchKind.load();
    const bool found = search_->FindSentence(archives_, key, record, formality, fuzzy, kind);
    lastMatchKind.store(kind);
    return found;
}

bool TBE_ArchiveSet::FindSimilarSentences(const std::string& key, std::vector<TBERecord>& candidates,
                                          std::int32_t formality, std::int32_t threshold) {
    std::lock_guard guard(lock_);
    if (!search_) return false;
    std::uint32_t kind = lastMatchKind.load();
    const bool found = search_->FindSimilarSentences(archives_, key, candidates_, formality, threshold, kind);
    lastMatchKind.store(kind);
    candidates = candidates_;
    return found && !candidates.empty();
}

void TBE_ArchiveSet::SetSearch(ArchiveSearch* search) {
    std::lock_guard guard(lock_);
    search_ = search;
}

}  // namespace mv
