#pragma once
// A file of 64-byte blocks holding any number of independent byte streams.
// Each stream is a chain of blocks named by its head block; freed blocks are
// chained in a list and reused. One thread at a time; the owner serialises.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/file_exceptions.h"

namespace mv {

class MultiStreamFile {
public:
    static constexpr std::uint32_t kBlockSize = 64;
    static constexpr std::uint32_t kPayloadSize = 61;
    static constexpr std::uint32_t kMaxLink = 0x1FFFFF;

    class FileNotFoundException : public FileException {
    public:
        explicit FileNotFoundException(const char* path) noexcept : FileException(path, 0) {}
    };
    class FileAlreadyExistsException : public FileException {
    public:
        explicit FileAlreadyExistsException(const char* path) noexcept : FileException(path, 0) {}
    };
    class FileLimitExceededException : public FileException {
    public:
        explicit FileLimitExceededException(const char* path) noexcept : FileException(path, 0) {}
    };
    class NotEnoughSpaceException : public FileException {
    public:
        NotEnoughSpaceException() noexcept : FileException(nullptr, 28) {}
    };
    class BadStreamIDException : public FileException {
    public:
        BadStreamIDException() noexcept : FileException(nullptr, 0) {}
    };

    // mode 0 opens an existing file, 1 creates a new one.
    MultiStreamFile(std::uint32_t magic, const std::string& path, int mode);
    ~MultiStreamFile();
    MultiStreamFile(const MultiStreamFile&) = delete;
    MultiStreamFile& operator=(const MultiStreamFile&) = delete;

    std::uint32_t CreateStream();
    std::uint32_t Write(const void* bytes, std::uint32_t count);
    void CloseStream();
    void SelectStream(std::uint32_t id);
    void SelectNextStream();
    std::uint32_t Read(void* buffer, std::uint32_t count);
    void DeleteStream(std::uint32_t id);
    std::uint32_t CurrentStreamID() const noexcept { return currentStream_; }
    bool IsWritingStream() const noexcept { return writing_; }
    std::uint32_t FileLength() const noexcept { return fileLength_; }
    const std::string& Path() const noexcept { return path_; }
    // Opened read-only because the file refused writing.
    bool IsReadOnly() const noexcept { return readOnly_; }

    // Hands buffered writes to the file.
    void Flush();

    void LoadMemoryImage();
    void DropMemoryImage() noexcept;

private:
    struct BlockHeader {
        std::uint32_t kind = 0;
        std::uint32_t last = 0;
        std::uint32_t link = 0;
    };

    void OpenFileForMode(int mode);
    void CheckExistingFile(std::uint32_t magic);
    void InitialiseNewFile(std::uint32_t magic);
    std::uint32_t QueryFileLength();
    void SeekTo(std::uint64_t offset);
    void WriteRaw(const void* bytes, std::size_t count);
    void ReadRaw(void* bytes, std::size_t count);
    void WriteBlockHeader(std::uint32_t block, std::uint32_t kind, std::uint32_t last, std::uint32_t link);
    BlockHeader ReadBlockHeader(std::uint32_t block);
    std::uint32_t NextBlock(std::uint32_t block);
    bool IsStreamHead(std::uint32_t id);
    bool LoadBlock(std::uint32_t block);
    std::uint32_t AllocateBlock();
    void BeginStream(std::uint32_t block);
    void AdvanceWriteBlock();
    void WritePendingBlock();
    void SetFreeListHead(std::uint32_t head);
    void Truncate(std::uint32_t length);
    void ResetStreamState() noexcept;
    std::uint32_t BlockCount() const noexcept { return (fileLength_ + kBlockSize - 1) / kBlockSize; }

    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint32_t freeListHead_ = 0;
    std::uint32_t currentStream_ = 0;
    bool writing_ = false;
    bool readOnly_ = false;
    std::uint32_t fileLength_ = 0;
    bool hasImage_ = false;
    std::vector<unsigned char> image_;
    std::uint64_t imagePosition_ = 0;
    unsigned char buffer_[kPayloadSize] = {};
    std::uint32_t bytesValid_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t currentBlock_ = 0;
    std::uint32_t nextLink_ = 0;
    // Blocks visited in the chain being read; a chain cannot be longer than
    // the file, so more means the chain loops.
    std::uint32_t chainLength_ = 0;
};

// Holds the whole file in memory while it lives; reads are served from it.
class MemoryImageScope {
public:
    explicit MemoryImageScope(MultiStreamFile& file) : file_(file) { file_.LoadMemoryImage(); }
    ~MemoryImageScope() { file_.DropMemoryImage(); }
    MemoryImageScope(const MemoryImageScope&) = delete;
    MemoryImageScope& operator=(const MemoryImageScope&) = delete;

private:
    MultiStreamFile& file_;
};

}  // namespace mv
