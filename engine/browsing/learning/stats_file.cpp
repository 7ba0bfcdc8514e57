/*
 * Keeps learning weights in memory, loaded from a UTF-16 document when the object is made and
 * saved only by WriteBack. Loading parses the text into AddRecord calls; saving runs the exporter
 * over records_ and swaps a finished new file in for the old one. The old file's stream stays open
 * in between to keep its claim on the file. lock_ guards the records, except during construction,
 * when no one else has the object yet.
 */
#include "engine/browsing/learning/stats_file.h"

#include "engine/browsing/learning/stats_file_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "engine/base/file_exceptions.h"
#include "engine/base/stdfile.h"
#include "platform/win32/crt_io.h"

namespace mv {

namespace {

constexpr long kLargestReadFile = 0x1FFFFFFF;

// Removes a new file that was never renamed into place.
struct PendingFile {
    // A descriptor of 0 or more means the file is still to be removed; WriteBack sets -1 once the
    // rename is done.
    int fd = -1;
    std::string path;
    ~PendingFile() {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
    }
};

// One write may take only part of the bytes, so it goes on from where the last one stopped. An
// interrupted call is retried.
void WriteAll(int fd, const std::string& bytes, const char* name) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0) {
            if (errno == EINTR) continue;
            ThrowFileErrorFromErrno(name);
        }
        if (step == 0) throw FileNoSpaceError(name);
        written += static_cast<std::size_t>(step);
    }
}

// Syncing the folder makes the rename itself last through a crash. Failures are ignored, as the
// new file is already in place. "a/b" gives "a", "/b" gives "/" and "b" gives ".".
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

StatsFile::StatsFile(const std::string& path) : fileName_(path) {
    stream_ = OpenSharedFile(path.c_str(), "rb+", _SH_DENYRW);
    // WriteBack names its new file after this path and renames onto it, while its errors carry
    // fileName_.
    canonicalPath_ = CanonicalWeightsPath(path);
    try {
        ReadRecords();
    } catch (...) {
        // A weights file never stops its dictionary: what was read stays.
    }
}

// Closes without saving: changes not written by WriteBack are gone.
StatsFile::~StatsFile() { CloseStream(); }

void StatsFile::CloseStream() noexcept {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

void StatsFile::ReadRecords() {
    if (std::fseek(stream_, 0, SEEK_END) != 0) return;
    const long size = std::ftell(stream_);
    if (size < 2 || size > kLargestReadFile) return;
    // The first two bytes are taken to be the byte-order mark, unread.
    if (std::fseek(stream_, 2, SEEK_SET) != 0) return;
    // The mark takes one unit off: 10 bytes give 4 units, and 11 also give 4, the odd last byte
    // being ignored.
    const std::size_t units = static_cast<std::size_t>(size) / 2 - 1;
    std::vector<unsigned char> bytes(units * 2);
    if (std::fread(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return;
    std::u16string text(units, u'\0');
    for (std::size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    LoadFromText(text);
}

// Takes no lock, because SetWeight already holds it. An equal key keeps its record and only
// changes its weight.
void StatsFile::AddRecord(const WeightKey& key, float weight) {
    auto [at, inserted] = records_.try_emplace(JoinedWeightKey(key), Record{key, weight});
    if (!inserted) at->second.weight = weight;
}

void StatsFile::WriteEntries(std::u16string& document) {
    for (const auto& [joined, record] : records_) {
        // Growing to double the size keeps copying rare as records are added.
        if (document.capacity() < document.size() + 1000) document.reserve(2 * (document.size() + 1000));
        document += WriteEntry(record.key, record.weight);
    }
}

bool StatsFile::GetWeight(const WeightKey& key, float& weight) {
    std::lock_guard guard(lock_);
    auto found = records_.find(JoinedWeightKey(key));
    if (found == records_.end()) return false;
    weight = found->second.weight;
    return true;
}

void StatsFile::SetWeight(const WeightKey& key, float weight) {
    std::lock_guard guard(lock_);
    AddRecord(key, weight);
}

void StatsFile::ResetWeight(const WeightKey& key) {
    std::lock_guard guard(lock_);
    records_.erase(JoinedWeightKey(key));
}

void StatsFile::ResetAllWeights() {
    std::lock_guard guard(lock_);
    records_.clear();
}

std::size_t StatsFile::RecordCount() {
    std::lock_guard guard(lock_);
    return records_.size();
}

// Usable once per object: the stream is closed on return and on a throw, and the fstat below needs
// it open. On failure the locals unwind in reverse, so the unfinished file is removed before the
// old one is let go and the lock released.
void StatsFile::WriteBack() {
    std::lock_guard guard(lock_);
    struct Closer {
        StatsFile* file;
        ~Closer() { file->CloseStream(); }
    } closer{this};

    const std::u16string document = WriteDocument();
    std::string bytes;
    bytes.reserve(2 + 2 * document.size());
    bytes += '\xFF';
    bytes += '\xFE';
    // Low byte first, as ReadRecords expects: 0x0041 is written as 41 00.
    for (char16_t unit : document) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }

    // The new file is claimed like the old one, so that an opener that
    // finds it after the rename is refused until this process lets go.
    static std::atomic<unsigned> serial{0};
    PendingFile pending;
    // Exclusive creation fails on a name already in use, and the next serial number is tried; any
    // other error ends the attempts at once.
    for (int attempt = 0; attempt < 100 && pending.fd < 0; ++attempt) {
        pending.path = canonicalPath_ + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
        pending.fd = _sopen(pending.path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYRW);
        if (pending.fd < 0 && errno != EEXIST) ThrowFileErrorFromErrno(fileName_.c_str());
    }
    if (pending.fd < 0) ThrowFileErrorFromErrno(fileName_.c_str());
    struct stat old {};
    // The new file takes over the old one's permission bits, since the rename would otherwise
    // change them.
    if (::fstat(::fileno(stream_), &old) == 0) ::fchmod(pending.fd, old.st_mode & 07777);

    WriteAll(pending.fd, bytes, fileName_.c_str());
    // The data must be on disk before the rename, or a crash could leave the real name pointing at
    // an incomplete file.
    if (::fsync(pending.fd) != 0) ThrowFileErrorFromErrno(fileName_.c_str());
    if (::rename(pending.path.c_str(), canonicalPath_.c_str()) != 0) ThrowFileErrorFromErrno(fileName_.c_str());
    ::close(pending.fd);
    pending.fd = -1;
    SyncFolderOf(canonicalPath_);
}

}  // namespace mv
