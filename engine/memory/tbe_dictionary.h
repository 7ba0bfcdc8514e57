#pragma once
// An archive taking part in translation: it owns its open archive file and
// answers the look-ups of one sentence (exact, number-aware, trimmed and
// similar sentences). What the look-ups of a sentence accept is recorded in
// the ArchiveCandidates that the caller hands in.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/archive_services.h"
#include "engine/base/file_exceptions.h"
#include "engine/memory/tbe_file.h"
#include "engine/memory/tbe_record.h"

namespace mv {

// The accepted matches of the current sentence.
class ArchiveCandidates {
public:
    // A new best goes first and sets the new-best flag; any other score goes
    // last and clears it.
    void AddCandidate(std::int32_t score);
    void ClearCandidates();

    const std::vector<std::int32_t>& Scores() const { return scores_; }
    std::int32_t BestScore() const { return best_; }
    bool NewBest() const { return newBest_; }

    std::uint32_t matchKind = kArchiveMatchNone;

private:
    std::vector<std::int32_t> scores_;
    std::int32_t best_ = 0;
    bool newBest_ = false;
};

// Forward nodes of the records examined during one archive's look-up.
using SeenRecords = std::vector<std::uint32_t>;

class TBEDictionary {
public:
    // Null hooks stand for the defaults. No file is open.
    TBEDictionary(TBE_BusyIndicator* busy, TBEFile_Helper* helper, std::int32_t number);
    virtual ~TBEDictionary();
    TBEDictionary(const TBEDictionary&) = delete;
    TBEDictionary& operator=(const TBEDictionary&) = delete;

    virtual bool CommitConversion();
    virtual bool DiscardConversion();
    // Opens the archive file; the result is that of TBE_File::Open. A
    // failure leaves no file.
    virtual int Open(const std::string& path, bool writable, int flag);
    // Closes the file.
    virtual void Close();

    // Null while closed.
    TBE_File* File() const { return file_.get(); }
    std::int32_t Number() const { return number_; }
    // The path given to Open, kept after the file closes.
    const std::string& Path() const { return path_; }

    // The sentence, normalised in place: exact, and with useFuzzy also
    // number-aware and through the reverse trie.
    bool LookUpSentence(std::string& text, TBERecord& record, int formality, bool useFuzzy,
                        ArchiveCandidates& candidates);
    // The sentence without its enclosing punctuation (or quoted).
    bool TrimmedLookUp(const std::string& text, TBERecord& record, int formality, ArchiveCandidates& candidates);
    // A trimmed hit, or else the records similar to the sentence around
    // where both tries lead, the best first.
    bool FindSimilarSentences(const std::string& text, std::vector<TBERecord>& records, SeenRecords& seen,
                              std::int32_t threshold, int formality, ArchiveCandidates& candidates);

    // Word-overlap similarity in percent (both texts normalised upper-cased);
    // -1 when either has no word or the lengths differ too much.
    static std::int32_t SimilarityScore(std::string_view text, std::string_view key, std::int32_t threshold);
    // Similar when the score reaches the threshold; a similar one is
    // recorded as a candidate.
    static bool IsSimilar(std::string_view text, std::string_view key, std::int32_t threshold,
                          ArchiveCandidates& candidates);

private:
    bool FuzzySearch(const std::string& text, std::vector<TBERecord>& records, SeenRecords& seen,
                     std::int32_t threshold, TBE_File::Trie trie, ArchiveCandidates& candidates);
    bool CollectAround(const std::string& text, const TBERecord& start, std::vector<TBERecord>& records,
                       SeenRecords& seen, std::int32_t threshold, ArchiveCandidates& candidates);
    void CollectMore(const std::string& text, std::vector<TBERecord>& records, SeenRecords& seen,
                     std::int32_t threshold, ArchiveCandidates& candidates);
    // IsSimilar once per record and look-up.
    bool Examine(const std::string& text, const TBERecord& record, SeenRecords& seen, std::int32_t threshold,
                 ArchiveCandidates& candidates);
    static void AppendSimilar(const TBERecord& record, std::vector<TBERecord>& records,
                              const ArchiveCandidates& candidates);
    TBE_File& OpenFile() const;

    std::unique_ptr<TBE_File> file_;
    TBE_BusyIndicator* busy_;
    TBEFile_Helper* helper_;
    std::int32_t number_;
    std::string path_;
};

// The hooks of the engine's archives: no busy display, repairs accepted.
class MulvarTBE_BusyIndicator : public TBE_BusyIndicator {
public:
    static MulvarTBE_BusyIndicator& Instance();
};

class MulvarTBEFile_Helper : public TBEFile_Helper {
public:
    int ConfirmRepair(int question, const std::string& first, const std::string& second, int, int) override;
    // Rebuilds a current file in place (refusing an old one); a failed
    // rebuild throws TBE_Archive::TBEFileRebuildErrorException.
    virtual bool Rebuild(TBE_File& file, const std::string& path);
    static MulvarTBEFile_Helper& Instance();
};

namespace TBE_Archive {

class TBEFileRebuildErrorException : public FileException {
public:
    explicit TBEFileRebuildErrorException(const std::string& path) noexcept : FileException(path, 0) {}
};

// The engine's archive: counted, opened for update at construction.
class MyTBEDictionary final : public TBEDictionary, public ArchiveRep {
public:
    MyTBEDictionary(const std::string& path, std::uint16_t number);
    std::uint16_t ArchiveNumber() const override { return static_cast<std::uint16_t>(Number()); }
};

// Opens the archive under its number (1000 + its place in the dictionary
// list). A missing file throws FileException; a file that is not an
// archive, the archive file exceptions.
ArchiveRepHandle OpenArchive(const std::string& path, std::uint16_t number);

// The archives' work folder: the temporary folder, a separator, "Mulvar Files".
std::string MakeMulvarWorkFolderPath();

}  // namespace TBE_Archive

}  // namespace mv
