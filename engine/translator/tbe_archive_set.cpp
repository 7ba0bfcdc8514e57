/*
 * Keeps an ordered list of translation-memory archives behind one mutex and asks them in turn
 * about a sentence. The look-ups take the lock, walk the list through AskArchives and store the
 * kind of match they ended with. An archive that throws one of the expected file or lock errors
 * leaves the list during the walk and goes into a local list of failures. Report works through
 * that list once the lock is free again. candidates_ is one object that every look-up hands to the
 * archives, so the scores read afterwards are what those archives left in it.
 */
#include "engine/translator/tbe_archive_set.h"

#include <algorithm>

#include "engine/base/file_exceptions.h"
#include "engine/memory/simple_file_lock.h"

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
    // The old handles and reporter are swapped into locals declared outside the locked block, so
    // their destructors run after the lock is released. Archive or reporter code that runs on
    // destruction can then call back into this set.
    std::vector<ArchiveRepHandle> previous;
    FailureReporter reporter;
    {
        std::lock_guard guard(lock_);
        previous.swap(archives_);
        reporter.swap(reporter_);
    }
    return previous.size();
}

void TBE_ArchiveSet::Register(const ArchiveRepHandle& archive) {
    std::lock_guard guard(lock_);
    archives_.push_back(archive);
}

void TBE_ArchiveSet::Unregister(const ArchiveRepHandle& archive) {
    std::lock_guard guard(lock_);
    const auto at = std::find(archives_.begin(), archives_.end(), archive);
    if (at != archives_.end()) archives_.erase(at);
}

void TBE_ArchiveSet::MoveTo(const ArchiveRepHandle& archive, std::size_t position) {
    std::lock_guard guard(lock_);
    const auto at = std::find(archives_.begin(), archives_.end(), archive);
    if (at == archives_.end()) return;
    // The handle is copied before the erase, which invalidates the iterator and could otherwise
    // drop the last reference to the archive.
    ArchiveRepHandle moved = *at;
    archives_.erase(at);
    // The clamp uses the size after the erase. With three archives, moving the first to position 9
    // leaves two, so the position becomes 2 and the archive goes to the end.
    position = std::min(position, archives_.size());
    archives_.insert(archives_.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
}

std::vector<ArchiveRepHandle> TBE_ArchiveSet::Archives() const {
    std::lock_guard guard(lock_);
    return archives_;
}

void TBE_ArchiveSet::SetFailureReporter(FailureReporter reporter) {
    std::lock_guard guard(lock_);
    reporter_ = std::move(reporter);
}

void TBE_ArchiveSet::ClearCandidates() {
    std::lock_guard guard(lock_);
    candidates_.ClearCandidates();
}

std::vector<std::int32_t> TBE_ArchiveSet::CandidateScores() const {
    std::lock_guard guard(lock_);
    return candidates_.Scores();
}

std::int32_t TBE_ArchiveSet::BestScore() const {
    std::lock_guard guard(lock_);
    return candidates_.BestScore();
}

template <class Ask>
void TBE_ArchiveSet::AskArchives(Ask&& ask, std::vector<Failure>& failures) {
    // The index advances only past archives that stay. After an erase the next archive has moved
    // into slot i, so stepping on would skip it.
    for (std::size_t i = 0; i < archives_.size();) {
        // Only archives read by this engine take part.
        auto* archive = dynamic_cast<TBEDictionary*>(archives_[i].Get());
        if (!archive) {
            ++i;
            continue;
        }
        std::exception_ptr error;
        try {
            if (ask(*archive)) return;
        } catch (const TBE_File::TBEFileErrorException&) {
            error = std::current_exception();
        } catch (const FileException&) {
            error = std::current_exception();
        } catch (const LockAttemptFailed&) {
            error = std::current_exception();
        }
        if (!error) {
            ++i;
            continue;
        }
        // The handle is copied into the failure before the erase, which keeps the archive alive
        // until it has been reported.
        failures.push_back(Failure{archives_[i], error});
        archives_.erase(archives_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TBE_ArchiveSet::Report(std::vector<Failure>& failures) {
    if (failures.empty()) return;
    FailureReporter reporter;
    {
        // Only the copy of the reporter needs the lock. The call happens without it, because the
        // mutex is not recursive and a reporter that asks this set anything would deadlock.
        std::lock_guard guard(lock_);
        reporter = reporter_;
    }
    if (!reporter) return;
    for (const Failure& failure : failures) {
        try {
            // The cast cannot give null here, since AskArchives records a failure only for
            // archives that passed the same cast.
            reporter(*dynamic_cast<TBEDictionary*>(failure.archive.Get()), failure.error);
        } catch (...) {
            // A report that fails changes nothing for the translation.
        }
    }
}

bool TBE_ArchiveSet::FindSentence(const std::string& sentence, TBERecord& record, std::int32_t formality,
                                  bool fuzzy) {
    std::vector<Failure> failures;
    bool found = false;
    {
        std::lock_guard guard(lock_);
        std::string text = sentence;
        AskArchives(
            [&](TBEDictionary& archive) {
                TBERecord answer;
                if (!archive.LookUpSentence(text, answer, formality, fuzzy, candidates_)) return false;
                // A match without text in the wanted formality counts as no answer, so the next
                // archive is asked and the caller's record stays untouched.
                const std::string* translation = answer.TextFor(formality);
                if (!translation || translation->empty()) return false;
                record = std::move(answer);
                found = true;
                return true;
            },
            failures);
        // The kind is stored whether or not a translation was found, and while the lock is still
        // held, so that it belongs to this look-up.
        lastMatchKind.store(candidates_.matchKind);
    }
    Report(failures);
    return found;
}

bool TBE_ArchiveSet::CollectSimilarSentences(const std::string& sentence, std::vector<TBERecord>& records,
                                             std::int32_t formality, std::int32_t threshold) {
    std::vector<Failure> failures;
    {
        std::lock_guard guard(lock_);
        std::uint32_t kind = kArchiveMatchNone;
        AskArchives(
            [&](TBEDictionary& archive) {
                // The set of seen records starts empty for each archive, so nothing noted in one
                // archive affects the next.
                SeenRecords seen;
                std::vector<TBERecord> found;
                archive.FindSimilarSentences(sentence, found, seen, threshold, formality, candidates_);
                // The first archive that returns records decides the reported kind. Later ones
                // overwrite candidates_.matchKind, which is why the kind is kept aside and written
                // back after the walk.
                if (!found.empty() && kind == kArchiveMatchNone) kind = candidates_.matchKind;
                records.insert(records.end(), std::make_move_iterator(found.begin()),
                               std::make_move_iterator(found.end()));
                // Answering false keeps the walk going, so every archive contributes its records.
                return false;
            },
            failures);
        candidates_.matchKind = kind;
        lastMatchKind.store(kind);
    }
    Report(failures);
    return !records.empty();
}

bool TBE_ArchiveSet::FindSimilarSentences(const std::string& sentence, std::vector<TBERecord>& records,
                                          std::int32_t formality, std::int32_t threshold) {
    return FindSimilarSentences(sentence, records, formality, threshold, allowFuzzyMatchOfAnyFormality.load());
}

bool TBE_ArchiveSet::FindSimilarSentences(const std::string& sentence, std::vector<TBERecord>& records,
                                          std::int32_t formality, std::int32_t threshold, bool allowAnyFormality) {
    std::vector<TBERecord> collected;
    CollectSimilarSentences(sentence, collected, formality, threshold);
    std::vector<TBERecord> kept;
    for (TBERecord& record : collected) {
        const std::string* translation = record.TextFor(formality);
        if (translation && !translation->empty()) kept.push_back(record);
    }
    // The fallback takes a single record. If three were collected and none has text in the
    // formality, only the first is returned, and only when the caller allows it.
    if (kept.empty() && allowAnyFormality && !collected.empty()) kept.push_back(collected.front());
    records = std::move(kept);
    return !records.empty();
}

}  // namespace mv
