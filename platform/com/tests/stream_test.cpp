/*
 * Checks memory streams made by CreateStreamOnHGlobal: reading, writing and seeking, clones, a
 * block supplied by the caller, and copying between streams. Every stream has one position, shared
 * by reads and writes, so the order of calls decides what each one touches. ReadAll rewinds first
 * and leaves the position after the last byte it read, so tests seek again before working
 * elsewhere.
 */
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/memory.h"
#include "platform/com/stream.h"

namespace {

// Reads at most 64 bytes, enough for the short contents used here, and trims the result to the
// count actually read.
std::string ReadAll(IStream* stream) {
    stream->Seek(mv::MakeLargeInteger(0), STREAM_SEEK_SET, nullptr);
    std::string bytes(64, '\0');
    ULONG read = 0;
    EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
    bytes.resize(read);
    return bytes;
}

TEST(MemoryStream, WritesReadsAndSeeksLikeAFile) {
    mv::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write("hello", 5, &written), S_OK);
    EXPECT_EQ(written, 5u);

    ULARGE_INTEGER position{};
    // Five bytes were written, so two back from there is position 3.
    ASSERT_EQ(stream->Seek(mv::MakeLargeInteger(-2), STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 3u);
    // Overwrites "lo" and goes one byte past the end, so the stream grows from 5 to 6 bytes.
    stream->Write("LO!", 3, nullptr);
    EXPECT_EQ(ReadAll(stream.Get()), "helLO!");

    // Reading past the end is a short read, not a failure.
    stream->Seek(mv::MakeLargeInteger(4), STREAM_SEEK_SET, nullptr);
    char buffer[10];
    // Starts at 99 so that a Read that left the count alone would be noticed.
    ULONG read = 99;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    // Only 6 - 4 = 2 bytes remain. At the very end the next read gives 0, still with S_OK, so a
    // caller must recognise the end by the count.
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);

    EXPECT_EQ(stream->Seek(mv::MakeLargeInteger(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    // 7 is none of the three seek origins.
    EXPECT_EQ(stream->Seek(mv::MakeLargeInteger(0), 7, nullptr), STG_E_INVALIDFUNCTION);

    // Writing beyond the end fills the gap with zeros.
    stream->Seek(mv::MakeLargeInteger(8), STREAM_SEEK_SET, nullptr);
    stream->Write("x", 1, nullptr);
    // The length is given because the text holds zero bytes: 6 old bytes, 2 of gap and 1 new make
    // 9.
    EXPECT_EQ(ReadAll(stream.Get()), std::string("helLO!\0\0x", 9));

    ASSERT_EQ(stream->SetSize(mv::MakeULargeInteger(2)), S_OK);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.cbSize.QuadPart, 2u);
    EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST(MemoryStream, SeeksPastTheLargestPositionAreRefusedAndMoveNothing) {
    // Each seek starts from position 5 in a 5-byte stream. Moving by kMax from there would
    // overflow, while kMax - 5 lands exactly on kMax. The lowest LONGLONG plus 5 is still
    // negative, so it is refused too.
    constexpr LONGLONG kMax = std::numeric_limits<LONGLONG>::max();
    const struct {
        DWORD origin;
        LONGLONG move;
        HRESULT result;
    } cases[] = {
        {STREAM_SEEK_CUR, kMax, STG_E_INVALIDFUNCTION},
        {STREAM_SEEK_END, kMax, STG_E_INVALIDFUNCTION},
        {STREAM_SEEK_END, kMax - 5, S_OK},
        {STREAM_SEEK_CUR, std::numeric_limits<LONGLONG>::min(), STG_E_INVALIDFUNCTION},
        {STREAM_SEEK_SET, kMax, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.origin) + " " + std::to_string(c.move));
        mv::ComPtr<IStream> stream;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
        stream->Write("hello", 5, nullptr);  // at 5, 5 bytes long
        ULARGE_INTEGER position{};
        EXPECT_EQ(stream->Seek(mv::MakeLargeInteger(c.move), c.origin, &position), c.result);
        ULARGE_INTEGER now{};
        // A move of zero from the current position just reports it: still 5 after a refused seek,
        // otherwise the position the seek returned.
        stream->Seek(mv::MakeLargeInteger(0), STREAM_SEEK_CUR, &now);
        EXPECT_EQ(now.QuadPart, c.result == S_OK ? position.QuadPart : 5u);
    }
}

TEST(MemoryStream, ClonesShareBytesButNotPosition) {
    mv::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    stream->Write("abc", 3, nullptr);
    mv::ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.GetAddressOf()), S_OK);
    stream.Reset();  // the clone keeps the bytes alive
    // The clone took over position 3 when it was made, so this appends; from position 0 it would
    // overwrite "a".
    clone->Write("d", 1, nullptr);
    EXPECT_EQ(ReadAll(clone.Get()), "abcd");
    auto sequential = clone.As<ISequentialStream>();
    EXPECT_TRUE(sequential);
}

TEST(MemoryStream, OverACallersBlock) {
    // A movable block is known by its handle, so it can grow or move while the handle stays valid.
    // Its bytes are reached only between GlobalLock and GlobalUnlock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "data", 4);
    GlobalUnlock(block);
    {
        mv::ComPtr<IStream> stream;
        // FALSE leaves ownership with the caller, who frees the block after the stream is gone.
        ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, stream.GetAddressOf()), S_OK);
        EXPECT_EQ(ReadAll(stream.Get()), "data");  // starts with the block's contents
        stream->Seek(mv::MakeLargeInteger(0), STREAM_SEEK_END, nullptr);
        stream->Write("++", 2, nullptr);
        HGLOBAL under = nullptr;
        ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &under), S_OK);
        // Writing past the original 4 bytes must enlarge this same block, not switch to another.
        EXPECT_EQ(under, block);
    }
    // Not freed with the stream; holds what was written.
    ASSERT_GE(GlobalSize(block), 6u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "data++", 6), 0);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(MemoryStream, CopyToAndClassIds) {
    mv::ComPtr<IStream> source;
    mv::ComPtr<IStream> target;
    CreateStreamOnHGlobal(nullptr, TRUE, source.GetAddressOf());
    CreateStreamOnHGlobal(nullptr, TRUE, target.GetAddressOf());
    const CLSID clsid = mv::MakeGuid("AD753890-8CF1-44BF-A8C5-10B604A3BE0C");
    // The class id takes 16 bytes, so with "tail" the stream holds 20.
    ASSERT_EQ(WriteClassStm(source.Get(), clsid), S_OK);
    source->Write("tail", 4, nullptr);
    source->Seek(mv::MakeLargeInteger(0), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER read{}, written{};
    // Copies from the current position, hence the rewind above. Asking for 1000 bytes stops at the
    // end, and both counts report 20.
    ASSERT_EQ(source->CopyTo(target.Get(), mv::MakeULargeInteger(1000), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 20u);
    EXPECT_EQ(written.QuadPart, 20u);
    target->Seek(mv::MakeLargeInteger(0), STREAM_SEEK_SET, nullptr);
    CLSID back{};
    ASSERT_EQ(ReadClassStm(target.Get(), &back), S_OK);
    EXPECT_EQ(back, clsid);
    EXPECT_EQ(ReadClassStm(target.Get(), &back), STG_E_READFAULT);  // only 4 bytes left
    HGLOBAL block = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(nullptr, &block), E_INVALIDARG);
}

}  // namespace
