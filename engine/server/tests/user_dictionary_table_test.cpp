/*
 * Checks that the user-dictionary table shares one live object per file, however its path is
 * spelled, and forgets it when the object goes. GetOrCreate obtains objects from the factory set
 * by the fixture; the fake file registers itself while loading and unregisters in its destructor.
 * Table entries therefore follow the reference counts that the tests hold and drop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/server/user_dictionary_table.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

// A user-dictionary file object as the table sees it: it lists itself on
// load and leaves on destruction. A file can be made to look as if its final
// release had begun.
class FakeFile final : public IUnknown, public TableListedFile {
public:
    explicit FakeFile(MyFileROTImplementation& table) : table_(table) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (riid != IID_IUnknown) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++count_; }
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    ULONG Release() override {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }
    // Refuses before a reference is added, as an object must once its count has reached zero.
    HRESULT QueryInterfaceIfAlive(REFIID riid, void** out) override {
        if (dying) return CO_E_OBJNOTCONNECTED;
        return QueryInterface(riid, out);
    }
    // Mode 1 requires an existing file; mode 0 succeeds without one and creates none. A failed
    // load leaves the name empty, so the destructor has nothing to unregister.
    HRESULT LoadFile(const char16_t* fileName, DWORD mode) override {
        if (mode == 1 && !std::filesystem::exists(ToNarrow(fileName))) return STG_E_FILENOTFOUND;
        name_ = fileName;
        table_.Register(fileName, this);
        return S_OK;
    }
    IUnknown* Unknown() override { return this; }

    bool dying = false;

private:
    // Private, so that only Release can destroy the object. It passes its own pointer, which lets
    // the table tell it from a successor under the same name.
    ~FakeFile() {
        if (!name_.empty()) table_.Unregister(name_.c_str(), this);
    }

    // The table must outlive its files, since their destructors call it.
    MyFileROTImplementation& table_;
    // Starts at 1: whoever receives the new object from the factory owns that reference.
    std::atomic<ULONG> count_{1};
    std::u16string name_;
};

class UserDictionaryTableTest : public ::testing::Test {
protected:
    UserDictionaryTableTest() {
        table.SetObjectFactory([](MyFileROTImplementation& owner, TableListedFile** file) -> HRESULT {
            *file = new FakeFile(owner);
            return S_OK;
        });
        std::filesystem::create_directories(dir / "sub");
        std::ofstream(dir / "sub" / "words.mvuej") << "x";
    }

    // Returns null when the open fails. A caller that discards the result releases its reference
    // at the end of the statement.
    ComPtr<IUnknown> Open(const std::string& path, DWORD mode = 1, HRESULT expected = S_OK) {
        ComPtr<IUnknown> file;
        const std::u16string wide = ToWide(path);
        EXPECT_EQ(expected, table.GetOrCreate(GUID{}, 23, wide.c_str(), mode, IID_IUnknown,
                                              reinterpret_cast<void**>(file.GetAddressOf())))
            << path;
        return file;
    }

    testing::TempDir dir;
    MyFileROTImplementation table;
};

TEST_F(UserDictionaryTableTest, OneObjectPerFileHoweverSpelled) {
    const std::string base = dir.path().string();
    ComPtr<IUnknown> first = Open(base + "/sub/words.mvuej");
    std::filesystem::create_directory_symlink(dir / "sub", dir / "link");
    const std::string spellings[] = {base + "/sub/../sub/words.mvuej", base + "\\sub\\words.mvuej",
                                     base + "/link/words.mvuej", base + "//sub/./words.mvuej"};
    // The first pointer keeps the object alive throughout, so equal addresses mean a shared object
    // and not reused memory.
    for (const std::string& spelling : spellings) EXPECT_EQ(first.Get(), Open(spelling).Get()) << spelling;
}

TEST_F(UserDictionaryTableTest, EntriesLiveAsLongAsTheirFile) {
    const std::string path = (dir / "new.mvuej").string();
    Open(path, 1, STG_E_FILENOTFOUND);
    ComPtr<IUnknown> created = Open(path, 0);
    IUnknown* const address = created.Get();
    // The file does not exist on disk, so a fresh load in mode 1 would fail; success shows that
    // the listed object was found.
    EXPECT_EQ(address, Open(path).Get());

    void* other = nullptr;
    const std::u16string wide = ToWide(path);
    EXPECT_EQ(E_NOINTERFACE, table.GetOrCreate(GUID{}, 23, wide.c_str(), 1, IID_IDispatch, &other));
    EXPECT_EQ(address, Open(path).Get()) << "a missing interface keeps the entry";

    created = nullptr;  // the last reference: the entry goes with the file
    // False means there was no entry left to remove: the destructor had already taken it out.
    EXPECT_FALSE(table.Unregister(wide.c_str(), nullptr));
    ComPtr<IUnknown> again = Open(path, 0);  // loaded anew (the fake creates no file)
    EXPECT_TRUE(again);
}

TEST_F(UserDictionaryTableTest, DyingFileIsNeverHandedOut) {
    const std::string path = (dir / "sub" / "words.mvuej").string();
    ComPtr<IUnknown> dying = Open(path);
    // The last release has begun on another thread and waits to unregister.
    dynamic_cast<FakeFile*>(dying.Get())->dying = true;

    // The listed object refuses to be revived, so the table has to load another under the same
    // path.
    ComPtr<IUnknown> successor = Open(path);
    ASSERT_TRUE(successor);
    // Both objects are still held here, so the addresses can't coincide through reuse.
    EXPECT_NE(dying.Get(), successor.Get());

    // The dying file's own unregistration leaves its successor listed.
    dying = nullptr;
    EXPECT_EQ(successor.Get(), Open(path).Get());
}

}  // namespace
}  // namespace mv
