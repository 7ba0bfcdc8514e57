/*
 * Stores numbered byte streams in one file of fixed-size blocks. Block 0 holds the magic and the
 * head of the free list; a stream is a chain of linked blocks, and its id is the number of its
 * first block. One stream is open at a time, for reading after SelectStream or for writing after
 * CreateStream, and both directions share one block buffer and its position fields. A written
 * block reaches the file when the next one is needed or when the stream is closed. An optional
 * memory image serves reads until the first write drops it.
 */
#include "engine/userdict/multi_stream_file.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/stdfile.h"

namespace mv {

namespace {

void PutUint32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetUint32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

}  // namespace

MultiStreamFile::MultiStreamFile(std::uint32_t magic, const std::string& path, int mode) : path_(path) {
    OpenFileForMode(mode);
    try {
        fileLength_ = QueryFileLength();
        if (fileLength_ != 0) {
            CheckExistingFile(magic);
        } else if (mode == 0) {
            throw CorruptFile(path_.c_str());
        } else {
            InitialiseNewFile(magic);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the file is
        // closed here.
        std::fclose(file_);
        throw;
    }
}

MultiStreamFile::~MultiStreamFile() {
    DropMemoryImage();
    if (writing_) {
        try {
            CloseStream();
        } catch (...) {
            // A destructor reports nothing; the stream was discarded.
        }
    }
    std::fclose(file_);
}

// Mode 0 opens an existing file and falls back to reading only when it cannot be opened for
// update. Other modes create the file and fail if it already exists.
void MultiStreamFile::OpenFileForMode(int mode) {
    if (mode == 0) {
        file_ = OpenFile(path_.c_str(), "r+b");
        if (!file_) {
            file_ = OpenFile(path_.c_str(), "rb");
            readOnly_ = file_ != nullptr;
        }
        if (!file_) throw FileNotFoundException(path_.c_str());
        return;
    }
    file_ = CreateNewFile(path_.c_str(), "w+b");
    if (!file_) throw FileAlreadyExistsException(path_.c_str());
}

std::uint32_t MultiStreamFile::QueryFileLength() {
    off_t position = ::ftello(file_);
    ::fseeko(file_, 0, SEEK_END);
    off_t length = ::ftello(file_);
    ::fseeko(file_, position, SEEK_SET);
    if (length < 0) ThrowFileErrorFromErrno(path_.c_str());
    // A link cannot name a block beyond kMaxLink, so a longer file could not be addressed.
    if (static_cast<std::uint64_t>(length) > std::uint64_t{kMaxLink + 1} * kBlockSize) throw CorruptFile(path_.c_str());
    return static_cast<std::uint32_t>(length);
}

void MultiStreamFile::CheckExistingFile(std::uint32_t magic) {
    if (fileLength_ < 8) throw CorruptFile(path_.c_str());
    unsigned char bytes[8];
    SeekTo(0);
    ReadRaw(bytes, 8);
    if (GetUint32(bytes) != magic) throw CorruptFile(path_.c_str());
    freeListHead_ = GetUint32(bytes + 4);
    if (freeListHead_ > fileLength_) throw CorruptFile(path_.c_str());
    SelectStream(1);
}

void MultiStreamFile::InitialiseNewFile(std::uint32_t magic) {
    unsigned char block[kBlockSize] = {};
    PutUint32(block, magic);
    PutUint32(block + 4, 0);
    SeekTo(0);
    WriteRaw(block, kBlockSize);
    freeListHead_ = 0;
    // Stream 1 is left open for writing, so a new file can be filled at once without CreateStream.
    BeginStream(1);
    fileLength_ = QueryFileLength();
}

// With an image loaded only the image position moves. On the file itself this call is also the
// repositioning that C requires between reading and writing an update stream.
void MultiStreamFile::SeekTo(std::uint64_t offset) {
    if (hasImage_) {
        imagePosition_ = offset;
        return;
    }
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        int error = errno;
        std::clearerr(file_);
        throw FileException(path_.c_str(), error);
    }
}

void MultiStreamFile::WriteRaw(const void* bytes, std::size_t count) {
    // Writing is never served from the image; it would go stale.
    if (hasImage_) {
        // The file's own position was not kept up while the image served the seeks, so it is
        // carried over before writing.
        std::uint64_t position = imagePosition_;
        DropMemoryImage();
        SeekTo(position);
    }
    if (std::fwrite(bytes, 1, count, file_) != count) {
        std::clearerr(file_);
        throw NotEnoughSpaceException();
    }
    off_t end = ::ftello(file_);
    if (end > 0) fileLength_ = std::max(fileLength_, static_cast<std::uint32_t>(end));
}

void MultiStreamFile::ReadRaw(void* bytes, std::size_t count) {
    if (hasImage_) {
        if (imagePosition_ + count > image_.size()) throw FileException(path_.c_str(), EIO);
        std::memcpy(bytes, image_.data() + imagePosition_, count);
        imagePosition_ += count;
        return;
    }
    if (std::fread(bytes, 1, count, file_) != count) {
        int error = std::ferror(file_) ? errno : EIO;
        std::clearerr(file_);
        throw FileException(path_.c_str(), error);
    }
}

// Packs 24 bits, low byte first: two bits of kind (0 stream head, 1 continuation, 2 free), one bit
// for the last block, then the link. Kind 1, last 0 and link 5 give (5 * 2 + 0) * 4 + 1 = 41. In a
// last block the link field holds the count of payload bytes instead.
void MultiStreamFile::WriteBlockHeader(std::uint32_t block, std::uint32_t kind, std::uint32_t last,
                                       std::uint32_t link) {
    if (link > kMaxLink) throw FileLimitExceededException(path_.c_str());
    std::uint32_t word = ((link & kMaxLink) * 2 + (last & 1)) * 4 + (kind & 3);
    unsigned char bytes[3] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                              static_cast<unsigned char>(word >> 16)};
    SeekTo(std::uint64_t{block} * kBlockSize);
    WriteRaw(bytes, 3);
}

MultiStreamFile::BlockHeader MultiStreamFile::ReadBlockHeader(std::uint32_t block) {
    unsigned char bytes[3];
    SeekTo(std::uint64_t{block} * kBlockSize);
    ReadRaw(bytes, 3);
    std::uint32_t word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
    return {word & 3, (word >> 2) & 1, (word >> 3) & kMaxLink};
}

// Zero can mark the end of a chain because block 0 is the file header and is never part of one.
std::uint32_t MultiStreamFile::NextBlock(std::uint32_t block) {
    BlockHeader header = ReadBlockHeader(block);
    return header.last ? 0 : header.link;
}

bool MultiStreamFile::IsStreamHead(std::uint32_t id) {
    // Block 0 is the file header; its first byte is the magic's.
    if (id == 0 || std::uint64_t{id} * kBlockSize >= fileLength_) return false;
    return ReadBlockHeader(id).kind == 0;
}

// A block that is not wholly inside the file is refused, and the cleared fields make Read stop
// there. The payload is read straight after the header, without another seek.
bool MultiStreamFile::LoadBlock(std::uint32_t block) {
    if ((std::uint64_t{block} + 1) * kBlockSize > fileLength_) {
        bytesValid_ = 0;
        nextLink_ = 0;
        return false;
    }
    BlockHeader header = ReadBlockHeader(block);
    ReadRaw(buffer_, kPayloadSize);
    position_ = 0;
    currentBlock_ = block;
    writing_ = false;
    if (header.last == 0) {
        bytesValid_ = kPayloadSize;
        nextLink_ = header.link;
    } else {
        // A damaged count never reaches past the buffer.
        bytesValid_ = std::min(header.link, kPayloadSize);
        nextLink_ = 0;
    }
    return true;
}

// Closing comes first, so a pending block is written before the new one is loaded into the same
// buffer. After a bad id no stream is selected.
void MultiStreamFile::SelectStream(std::uint32_t id) {
    CloseStream();
    if (!IsStreamHead(id)) throw BadStreamIDException();
    currentStream_ = id;
    chainLength_ = 1;
    LoadBlock(id);
}

// Scans upwards for the next stream head and wraps to stream 1 when there is none, so a caller
// walking the file stops on seeing id 1 again.
void MultiStreamFile::SelectNextStream() {
    for (std::uint64_t block = std::uint64_t{currentStream_} + 1; block * kBlockSize < fileLength_; ++block) {
        if (ReadBlockHeader(static_cast<std::uint32_t>(block)).kind == 0) {
            SelectStream(static_cast<std::uint32_t>(block));
            return;
        }
    }
    SelectStream(1);
}

std::uint32_t MultiStreamFile::Read(void* buffer, std::uint32_t count) {
    if (count == 0 || currentStream_ == 0 || writing_) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t delivered = 0;
    for (;;) {
        std::uint32_t available = bytesValid_ > position_ ? bytesValid_ - position_ : 0;
        std::uint32_t take = std::min(available, count - delivered);
        std::memcpy(out + delivered, buffer_ + position_, take);
        position_ += take;
        delivered += take;
        if (delivered == count || nextLink_ == 0) break;
        // A chain with more blocks than the file must loop. The count runs on across calls until
        // the stream is closed.
        if (++chainLength_ > BlockCount()) throw CorruptFile(path_.c_str());
        if (!LoadBlock(nextLink_)) break;
    }
    return delivered;
}

std::uint32_t MultiStreamFile::AllocateBlock() {
    if (freeListHead_ != 0) {
        std::uint32_t block = freeListHead_;
        if (std::uint64_t{block} * kBlockSize >= fileLength_) throw CorruptFile(path_.c_str());
        // The block leaves the free list in the file before it is used, so it cannot be handed out
        // twice.
        SetFreeListHead(NextBlock(block));
        return block;
    }
    // The block being filled may lie past the end of the file, still unwritten. With blocks 0 to 4
    // on disk and block 5 in the buffer, the answer must be 6, not 5.
    return std::max(BlockCount(), currentBlock_ + 1);
}

std::uint32_t MultiStreamFile::CreateStream() {
    std::uint32_t id = AllocateBlock();
    BeginStream(id);
    return id;
}

void MultiStreamFile::BeginStream(std::uint32_t block) {
    CloseStream();
    // A provisional header makes the block a valid, empty stream head before any payload is
    // written.
    WriteBlockHeader(block, 0, 1, 0);
    currentBlock_ = block;
    currentStream_ = block;
    bytesValid_ = position_ = nextLink_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    writing_ = true;
}

std::uint32_t MultiStreamFile::Write(const void* bytes, std::uint32_t count) {
    if (count == 0 || !writing_) return 0;
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::uint32_t written = 0;
    try {
        for (;;) {
            // When the block is exactly full, take is 0 and the loop advances. Since this happens
            // only with bytes left to write, a stream that ends on a block boundary gets no empty
            // block after it.
            std::uint32_t take = std::min(kPayloadSize - position_, count - written);
            std::memcpy(buffer_ + position_, in + written, take);
            position_ += take;
            bytesValid_ = std::max(bytesValid_, position_);
            written += take;
            if (written == count) break;
            AdvanceWriteBlock();
        }
    } catch (...) {
        ResetStreamState();
        throw;
    }
    return written;
}

// The next block is allocated before the current one is written, because the current header must
// hold its number. Clearing the buffer keeps old bytes out of the unused tail of the next block.
void MultiStreamFile::AdvanceWriteBlock() {
    std::uint32_t next = AllocateBlock();
    nextLink_ = next;
    WritePendingBlock();
    currentBlock_ = next;
    bytesValid_ = position_ = nextLink_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
}

void MultiStreamFile::WritePendingBlock() {
    if (currentBlock_ == 0) return;
    std::uint32_t kind = currentBlock_ == currentStream_ ? 0 : 1;
    if (nextLink_ != 0) {
        WriteBlockHeader(currentBlock_, kind, 0, nextLink_);
    } else {
        WriteBlockHeader(currentBlock_, kind, 1, bytesValid_);
    }
    // The whole payload is written even for a short last block, since LoadBlock refuses an
    // incomplete one.
    WriteRaw(buffer_, kPayloadSize);
}

void MultiStreamFile::CloseStream() {
    if (writing_) {
        try {
            WritePendingBlock();
        } catch (...) {
            std::uint32_t id = currentStream_;
            // Clears writing_ first, so that DeleteStream cannot lead back here and write the
            // failed block again.
            ResetStreamState();
            try {
                DeleteStream(id);
            } catch (...) {
                // The first failure is the one to report.
            }
            // Deleting stream 1 begins it anew for writing; this leaves no stream open.
            ResetStreamState();
            throw;
        }
    }
    ResetStreamState();
}

void MultiStreamFile::ResetStreamState() noexcept {
    writing_ = false;
    bytesValid_ = position_ = currentBlock_ = nextLink_ = 0;
    currentStream_ = 0;
    chainLength_ = 0;
}

void MultiStreamFile::SetFreeListHead(std::uint32_t head) {
    unsigned char bytes[4];
    PutUint32(bytes, head);
    SeekTo(4);
    WriteRaw(bytes, 4);
    freeListHead_ = head;
}

void MultiStreamFile::Truncate(std::uint32_t length) {
    // Buffered writes must reach the file before it is cut, or a later flush could extend it
    // again.
    if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), static_cast<off_t>(length)) != 0) {
        int error = errno;
        std::clearerr(file_);
        throw FileException(path_.c_str(), error);
    }
    fileLength_ = length;
}

// Returns a stream's blocks to the free list, or cuts them off while they are the last in the
// file. Stream 1 keeps its first block and is begun again, empty and open for writing.
void MultiStreamFile::DeleteStream(std::uint32_t id) {
    if (!IsStreamHead(id)) throw BadStreamIDException();
    std::uint32_t head = freeListHead_;
    std::uint32_t last = fileLength_ / kBlockSize - 1;
    std::uint32_t first = id == 1 ? NextBlock(1) : id;

    // The chain is walked before anything changes, so that a damaged chain
    // that loops is refused with the file untouched.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t c = first; c != 0 && c <= last; c = NextBlock(c)) {
        if (chain.size() >= BlockCount()) throw CorruptFile(path_.c_str());
        chain.push_back(c);
    }
    // With last = 8, the chain 8, 7, 3 cuts off 8 and then 7, and frees 3. The chain 3, 7, 8 frees
    // 3 and 7 and cuts off only 8.
    for (std::uint32_t c : chain) {
        if (c > last) break;
        if (c == last) {
            Truncate(last * kBlockSize);
            --last;
        } else {
            WriteBlockHeader(c, 2, 0, head);
            head = c;
        }
    }
    // The file header takes the new head only after the freed blocks are linked to each other and
    // to the old list.
    SetFreeListHead(head);
    if (id == 1) {
        BeginStream(1);
    } else if (id == currentStream_) {
        ResetStreamState();
    }
}

// Pushes out only what was already handed to the C library; a block still in buffer_ waits for
// CloseStream or the next advance.
void MultiStreamFile::Flush() {
    if (std::fflush(file_) != 0) {
        std::clearerr(file_);
        throw NotEnoughSpaceException();
    }
}

// The image is only a speed-up: if memory or the read fails, hasImage_ stays false and reads go on
// from the file. Resetting the position does no harm, because block reads seek first.
void MultiStreamFile::LoadMemoryImage() {
    if (hasImage_) return;
    try {
        image_.resize(fileLength_);
        SeekTo(0);
        if (!image_.empty() && std::fread(image_.data(), 1, image_.size(), file_) != image_.size()) {
            std::clearerr(file_);
            image_.clear();
            return;
        }
        hasImage_ = true;
        imagePosition_ = 0;
    } catch (...) {
        image_.clear();
        image_.shrink_to_fit();
    }
}

void MultiStreamFile::DropMemoryImage() noexcept {
    hasImage_ = false;
    image_.clear();
    image_.shrink_to_fit();
}

}  // namespace mv
