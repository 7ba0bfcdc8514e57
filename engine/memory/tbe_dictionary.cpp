/*
 * Keeps one archive file open behind a TBE_File, ranks the scores of accepted matches, and
 * supplies the engine's own hooks and the opening of its archives. Open replaces the file held
 * before, Close drops it, and the conversion calls go through OpenFile, which throws while no file
 * is held. OpenArchive builds a MyTBEDictionary whose constructor opens the path for writing, so a
 * failed open comes out as an exception and no handle is returned.
 */
#include "engine/memory/tbe_dictionary.h"

#include <algorithm>
#include <filesystem>

namespace mv {

void ArchiveCandidates::AddCandidate(std::int32_t score) {
    // A tie is not a new best, and best_ starts at 0, so a score of 0 goes last. Adding 70, 90 and
    // 80 leaves 90, 70, 80 with the flag cleared.
    if (score > best_) {
        best_ = score;
        newBest_ = true;
        scores_.insert(scores_.begin(), score);
    } else {
        newBest_ = false;
        scores_.push_back(score);
    }
}

void ArchiveCandidates::ClearCandidates() {
    scores_.clear();
    best_ = 0;
    newBest_ = false;
}

TBEDictionary::TBEDictionary(TBE_BusyIndicator* busy, TBEFile_Helper* helper, std::int32_t number)
    : busy_(busy), helper_(helper), number_(number) {}

TBEDictionary::~TBEDictionary() = default;

bool TBEDictionary::CommitConversion() { return OpenFile().CommitConversion(); }

bool TBEDictionary::DiscardConversion() { return OpenFile().DiscardConversion(); }

int TBEDictionary::Open(const std::string& path, bool writable, int flag) {
    file_.reset();
    auto file = std::make_unique<TBE_File>(busy_, helper_);
    // A failing Open has closed the file already.
    const int result = file->Open(path, writable, flag);
    // Stored after the open has succeeded, so a throw leaves file_ null and path_ as it was.
    file_ = std::move(file);
    path_ = path;
    return result;
}

void TBEDictionary::Close() { file_.reset(); }

TBE_File& TBEDictionary::OpenFile() const {
    if (!file_) throw TBE_File::TBEFileNotOpenErrorException();
    return *file_;
}

MulvarTBE_BusyIndicator& MulvarTBE_BusyIndicator::Instance() {
    static MulvarTBE_BusyIndicator indicator;
    return indicator;
}

int MulvarTBEFile_Helper::ConfirmRepair(int, const std::string&, const std::string&, int, int) { return 1; }

bool MulvarTBEFile_Helper::Rebuild(TBE_File& file, const std::string& path) {
    if (!file.RebuildCheck(1)) throw TBE_Archive::TBEFileRebuildErrorException(path);
    return true;
}

MulvarTBEFile_Helper& MulvarTBEFile_Helper::Instance() {
    static MulvarTBEFile_Helper helper;
    return helper;
}

namespace TBE_Archive {

MyTBEDictionary::MyTBEDictionary(const std::string& path, std::uint16_t number)
    : TBEDictionary(&MulvarTBE_BusyIndicator::Instance(), &MulvarTBEFile_Helper::Instance(), number) {
    Open(path, true, 1);
}

ArchiveRepHandle OpenArchive(const std::string& path, std::uint16_t number) {
    return ArchiveRepHandle(new MyTBEDictionary(path, number));
}

std::string MakeMulvarWorkFolderPath() {
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error) folder = "/tmp";
    // A folder of "/tmp" gains its slash here and gives "/tmp/Mulvar Files".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "Mulvar Files";
}

}  // namespace TBE_Archive

}  // namespace mv
