/*
 * Drives the storage functions over files, temporary files and memory, and compares what was
 * written with what can be read back. Put and Get move whole streams in and out by name, and each
 * releases its stream before returning. Tests that reopen a file write it inside an inner block,
 * so the writing storage is released before the path is opened again. Results are compared with
 * exact codes, since S_FALSE also counts as success.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/memory.h"
#include "platform/com/storage.h"
#include "testsupport/temp_dir.h"

namespace {

// STGM_CREATE replaces an element or file that already has the name; without it the same call
// fails with STG_E_FILEALREADYEXISTS, as tested below.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadOnly = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The storage functions take UTF-16 names, so the path's narrow string is converted through Bstr.
std::u16string Wide(const std::filesystem::path& path) { return mv::Bstr(std::string_view(path.string())).Str(); }

// Takes the size from Stat and rewinds before reading, so the result does not depend on where the
// stream stood. STATFLAG_NONAME means no name is allocated that would have to be freed. An empty
// stream must still read with S_OK and a count of 0.
std::string Bytes(IStream* stream) {
    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    stream->Seek(mv::MakeLargeInteger(0), STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
    EXPECT_EQ(read, bytes.size());
    return bytes;
}

// Overwrites any stream of that name, because kCreate is used. A failed ASSERT leaves only this
// helper, and the calling test carries on.
void Put(IStorage* storage, const char16_t* name, const std::string& bytes) {
    mv::ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, stream.GetAddressOf()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
}

// Uses EXPECT because ASSERT cannot return from a function with a result. A failed open gives
// "<missing>", which keeps an absent stream apart from an empty one.
std::string Get(IStorage* storage, const char16_t* name) {
    mv::ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(name, nullptr, kReadOnly, 0, stream.GetAddressOf()), S_OK);
    return stream ? Bytes(stream.Get()) : std::string("<missing>");
}

// Gives 3 x 256 = 768 bytes. Zero bytes and line ends are among them, so any handling of the
// contents as text would show.
std::string EveryByte() {
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

TEST(StorageFile, ContentsStreamComesBackByteForByte) {
    mv::testing::TempDir dir;
    const auto path = Wide(dir / "prefs.stg");
    const CLSID clsid = mv::MakeGuid("AD753890-8CF1-44BF-A8C5-10B604A3BE0C");
    const std::string contents = EveryByte();
    {
        mv::ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, storage.GetAddressOf()), S_OK);
        ASSERT_EQ(WriteClassStg(storage.Get(), clsid), S_OK);
        Put(storage.Get(), u"CONTENTS", contents);
        Put(storage.Get(), u"Empty", "");
    }
    EXPECT_EQ(StgIsStorageFile(path.c_str()), S_OK);

    mv::ComPtr<IStorage> storage;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kReadOnly, nullptr, 0, storage.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(storage.Get(), u"CONTENTS"), contents);
    EXPECT_EQ(Get(storage.Get(), u"contents"), contents);  // names ignore case
    EXPECT_EQ(Get(storage.Get(), u"Empty"), "");
    CLSID back{};
    ASSERT_EQ(ReadClassStg(storage.Get(), &back), S_OK);
    EXPECT_EQ(back, clsid);
}

TEST(StorageFile, NestedStoragesEnumerateRenameAndDestroy) {
    mv::testing::TempDir dir;
    const auto path = Wide(dir / "tree.stg");
    {
        mv::ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, root.GetAddressOf()), S_OK);
        mv::ComPtr<IStorage> child;
        ASSERT_EQ(root->CreateStorage(u"Child", kCreate, 0, 0, child.GetAddressOf()), S_OK);
        Put(child.Get(), u"Inner", "deep");
        Put(root.Get(), u"Old", "x");
        Put(root.Get(), u"Gone", "y");
        ASSERT_EQ(root->RenameElement(u"Old", u"New"), S_OK);
        // Names are compared without case, so "child" collides with "Child", even though one is a
        // stream and the other a storage.
        EXPECT_EQ(root->RenameElement(u"New", u"child"), STG_E_FILEALREADYEXISTS);
        ASSERT_EQ(root->DestroyElement(u"Gone"), S_OK);
        EXPECT_EQ(root->DestroyElement(u"Gone"), STG_E_FILENOTFOUND);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    mv::ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kReadOnly, nullptr, 0, root.GetAddressOf()), S_OK);
    mv::ComPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, elements.GetAddressOf()), S_OK);
    std::vector<std::pair<std::u16string, DWORD>> seen;
    STATSTG stat;
    // At the end Next returns S_FALSE, which SUCCEEDED would accept, so the loop tests for S_OK
    // itself.
    while (elements->Next(1, &stat, nullptr) == S_OK) {
        seen.emplace_back(stat.pwcsName, stat.type);
        // The name is allocated for the caller. It can be freed here because the vector already
        // made its own string from it.
        CoTaskMemFree(stat.pwcsName);
    }
    // The order counts in this comparison. Old appears under its new name, Gone is absent, and
    // Inner is not listed because enumeration stays on one level.
    const std::vector<std::pair<std::u16string, DWORD>> expected = {{u"Child", STGTY_STORAGE}, {u"New", STGTY_STREAM}};
    EXPECT_EQ(seen, expected);

    mv::ComPtr<IStorage> child;
    ASSERT_EQ(root->OpenStorage(u"Child", nullptr, kReadOnly, nullptr, 0, child.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(child.Get(), u"Inner"), "deep");
    mv::ComPtr<IStream> notAStream;
    // The name exists but belongs to a storage, and asking for it as a stream reports it as not
    // found.
    EXPECT_EQ(root->OpenStream(u"Child", nullptr, kReadOnly, 0, notAStream.GetAddressOf()), STG_E_FILENOTFOUND);
}

TEST(StorageFile, TransactedChangesReachTheFileOnlyOnCommit) {
    mv::testing::TempDir dir;
    const auto path = Wide(dir / "t.stg");
    {
        mv::ComPtr<IStorage> storage;
        // In transacted mode changes stay pending until Commit, and Revert goes back to the last
        // commit.
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate | STGM_TRANSACTED, 0, storage.GetAddressOf()), S_OK);
        Put(storage.Get(), u"CONTENTS", "first");
        ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
        Put(storage.Get(), u"CONTENTS", "second");
        // Drops "second" and restores the committed "first". Put has already released its stream,
        // so no stream is open across the revert.
        ASSERT_EQ(storage->Revert(), S_OK);
        EXPECT_EQ(Get(storage.Get(), u"CONTENTS"), "first");
        Put(storage.Get(), u"CONTENTS", "third");  // released without commit
    }
    mv::ComPtr<IStorage> storage;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kReadOnly, nullptr, 0, storage.GetAddressOf()), S_OK);
    // Had releasing the storage committed the pending change, this would read "third".
    EXPECT_EQ(Get(storage.Get(), u"CONTENTS"), "first");
}

TEST(StorageFile, FailuresAsThePlatformReportsThem) {
    mv::testing::TempDir dir;
    const auto path = Wide(dir / "a.stg");
    {
        mv::ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, storage.GetAddressOf()), S_OK);
        Put(storage.Get(), u"CONTENTS", "abc");
        mv::ComPtr<IStream> stream;
        // The mode lacks STGM_CREATE, so an existing name is an error instead of being replaced.
        EXPECT_EQ(storage->CreateStream(u"CONTENTS", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        stream.GetAddressOf()),
                  STG_E_FILEALREADYEXISTS);
        // An empty name, both path separators, and a name of 34 characters, above the limit of 31
        // for storage elements.
        const char16_t* badNames[] = {u"", u"a/b", u"a\\b", u"0123456789012345678901234567890123"};
        for (const auto* name : badNames) {
            EXPECT_EQ(storage->CreateStream(name, kCreate, 0, 0, stream.GetAddressOf()), STG_E_INVALIDNAME);
        }
        EXPECT_EQ(storage->OpenStream(u"Absent", nullptr, kReadOnly, 0, stream.GetAddressOf()), STG_E_FILENOTFOUND);
    }
    mv::ComPtr<IStorage> storage;
    // The same rule holds for whole files. The refusal must leave a.stg untouched, as it is opened
    // and read below.
    EXPECT_EQ(StgCreateDocfile(path.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.GetAddressOf()),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgOpenStorage(Wide(dir / "none.stg").c_str(), nullptr, kReadOnly, nullptr, 0, storage.GetAddressOf()),
              STG_E_FILENOTFOUND);

    // A read-only storage refuses changes, and so do its streams.
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kReadOnly, nullptr, 0, storage.GetAddressOf()), S_OK);
    mv::ComPtr<IStream> stream;
    // The requested mode asks for writing, but the read-only parent decides.
    EXPECT_EQ(storage->CreateStream(u"New", kCreate, 0, 0, stream.GetAddressOf()), STG_E_ACCESSDENIED);
    ASSERT_EQ(storage->OpenStream(u"CONTENTS", nullptr, kReadOnly, 0, stream.GetAddressOf()), S_OK);
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    // Lets go of a.stg before the same pointer is used for the opens that follow.
    storage.Reset();

    const auto text = dir / "plain.txt";
    mv::testing::WriteFile(text, "not a storage at all");
    // S_FALSE means the file was examined and is not a storage; as a success code it would pass a
    // SUCCEEDED check.
    EXPECT_EQ(StgIsStorageFile(Wide(text).c_str()), S_FALSE);
    // A readable file of another kind gets this code, which keeps it apart from a damaged storage,
    // reported as STG_E_DOCFILECORRUPT below.
    EXPECT_EQ(StgOpenStorage(Wide(text).c_str(), nullptr, kReadOnly, nullptr, 0, storage.GetAddressOf()),
              STG_E_FILEALREADYEXISTS);

    // Every truncation of a good file is recognised as damage.
    const std::string good = mv::testing::ReadFile(dir / "a.stg");
    // Each cut keeps at least the first 8 bytes and drops at least one, so the whole file is never
    // tried. Every shortened file must count as a corrupt storage, not as a foreign file like the
    // text above.
    for (std::size_t cut = 8; cut < good.size(); ++cut) {
        const auto damaged = dir / "damaged.stg";
        mv::testing::WriteFile(damaged, good.substr(0, cut));
        EXPECT_EQ(StgOpenStorage(Wide(damaged).c_str(), nullptr, kReadOnly, nullptr, 0, storage.GetAddressOf()),
                  STG_E_DOCFILECORRUPT)
            << cut;
    }
}

TEST(StorageFile, TemporaryStorageLeavesNothingBehind) {
    std::filesystem::path file;
    {
        mv::ComPtr<IStorage> storage;
        // With a null name the implementation chooses the file itself, so the test has to ask Stat
        // for the path.
        ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, storage.GetAddressOf()), S_OK);
        STATSTG stat;
        ASSERT_EQ(storage->Stat(&stat, STATFLAG_DEFAULT), S_OK);
        // The path is copied before the allocated name is freed, and is kept outside the block for
        // the check after release.
        file = mv::Bstr(stat.pwcsName).Utf8();
        CoTaskMemFree(stat.pwcsName);
        EXPECT_TRUE(std::filesystem::exists(file));
        Put(storage.Get(), u"CONTENTS", "scratch");
    }
    // Releasing the last reference removes the file, although the mode carries no flag asking for
    // that.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(MemoryStorage, CopyToCarriesTheWholeTree) {
    mv::ComPtr<IStorage> source;
    mv::ComPtr<IStorage> target;
    ASSERT_EQ(mv::CreateMemoryStorage(source.GetAddressOf()), S_OK);
    ASSERT_EQ(mv::CreateMemoryStorage(target.GetAddressOf()), S_OK);
    Put(source.Get(), u"CONTENTS", "top");
    mv::ComPtr<IStorage> child;
    ASSERT_EQ(source->CreateStorage(u"Sub", kCreate, 0, 0, child.GetAddressOf()), S_OK);
    Put(child.Get(), u"Leaf", "below");
    // No exclusions are passed, so streams and nested storages are all copied. The child is still
    // open for writing here, and its "Leaf" must be included.
    ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, target.Get()), S_OK);
    EXPECT_EQ(Get(target.Get(), u"CONTENTS"), "top");
    mv::ComPtr<IStorage> copied;
    ASSERT_EQ(target->OpenStorage(u"Sub", nullptr, kReadOnly, nullptr, 0, copied.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(copied.Get(), u"Leaf"), "below");
}

}  // namespace
