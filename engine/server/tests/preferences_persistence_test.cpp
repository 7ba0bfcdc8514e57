/*
 * Checks how a preference set is written to and read back from streams and storages, down to
 * single bytes. The tests put pairs into the fixture's set, save it to a memory stream and compare
 * the bytes, or load handmade bytes and compare the resulting pairs. The data has a narrow section
 * followed by a marker and a wide section. Along the way the tests watch the dirty flag and the
 * change count, which saving and loading affect differently. Damaged data and a failing stream
 * cover the error codes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/server/preferences_stream.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "platform/com/storage.h"
#include "platform/com/stream.h"

namespace mv {
namespace {

using Bytes = std::vector<unsigned char>;

// Leaves the position at the start: after the write it stands at the end, and a load from there
// would find nothing. TRUE lets the stream free its memory when it is released.
ComPtr<IStream> StreamWith(const Bytes& bytes) {
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()));
    ULONG written = 0;
    if (!bytes.empty()) {
        EXPECT_EQ(S_OK, stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    }
    LARGE_INTEGER start{};
    EXPECT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    return stream;
}

// Rewinds first, because the stream comes here just after a save, with its position at the end.
// Reading stops at the first read that yields no bytes.
Bytes ReadAll(IStream* stream) {
    LARGE_INTEGER start{};
    EXPECT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    Bytes all;
    unsigned char buffer[256];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) all.insert(all.end(), buffer, buffer + read);
    return all;
}

// Appends the number as four bytes, lowest first: 7 becomes 7, 0, 0, 0.
void AppendNumber(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The pair A=1 as saved. Bytes 0 to 13 are the narrow section: pair count, name length, 'A', value
// length, '1'. Bytes 14 to 17 are the marker, and bytes 18 to 33 repeat the same layout with two
// bytes per character. Lengths count characters, so 'A' has length 1 in both sections. Other tests
// patch this array by index.
const Bytes kOnePair = {1, 0, 0, 0, 1, 0, 0, 0, 'A', 1, 0, 0, 0, '1', 1, 0, 0, 0,
                        1, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 1, 0, 0, 0, '1', 0};

class PreferencesPersistenceTest : public testing::PreferencesFixture {
protected:
    // Clears the set's dirty flag unless told otherwise, so a call made just for the bytes also
    // changes what IsDirty answers.
    Bytes Saved(BOOL clearDirty = TRUE) {
        ComPtr<IStream> stream = StreamWith({});
        EXPECT_EQ(S_OK, prefs->Save(stream.Get(), clearDirty));
        return ReadAll(stream.Get());
    }
    UINT Changes() {
        UINT count = 0;
        prefs->get_ChangeCount(&count);
        return count;
    }
    std::vector<std::pair<std::u16string, std::u16string>> Pairs() { return prefs->Pairs(); }
};

TEST_F(PreferencesPersistenceTest, SavesTheDocumentedBytes) {
    // An empty set still takes twelve bytes: a narrow count of 0, the marker, and a wide count of
    // 0.
    EXPECT_EQ((Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}), Saved());
    Put(u"A", u"1");
    EXPECT_EQ(S_OK, prefs->IsDirty());
    EXPECT_EQ(kOnePair, Saved(FALSE));
    EXPECT_EQ(S_OK, prefs->IsDirty()) << "a save not asked to clear keeps the flag";
    Saved(TRUE);
    EXPECT_EQ(S_FALSE, prefs->IsDirty());
}

TEST_F(PreferencesPersistenceTest, LoadingCountsOneChangeAndRoundTripsExactText) {
    // Characters outside code page 932 survive through the wide section.
    Put(u"Name\u00e9\u4e00", u"value \u20ac \U0001F600");
    Put(u"Dictionary_10", u"x");
    Put(u"Dictionary_2", u"");
    const auto before = Pairs();
    ComPtr<IStream> stream = StreamWith(Saved());

    ComPtr<TranslationPreferences> other = MakeComObject<TranslationPreferences>();
    Put(u"Old", u"1", other.Get());
    ASSERT_EQ(S_OK, other->Load(stream.Get()));
    EXPECT_EQ(before, other->Pairs());
    UINT count = 0;
    other->get_ChangeCount(&count);
    // One change for the Put above and one for the whole load, although the load brought in three
    // pairs.
    EXPECT_EQ(2u, count);
    EXPECT_EQ(S_OK, other->IsDirty());
}

// The narrow section alone is enough for a successful load, and trouble after it doesn't turn the
// load into a failure. The input lists B before A while the expected pairs start with A, so the
// order in the file is not kept. One set is reused for all cases, so each load must also replace
// the pairs of the one before.
TEST_F(PreferencesPersistenceTest, ReadsTheSectionsAsFarAsTheyGo) {
    Bytes narrowOnly = {2, 0, 0, 0, 1, 0, 0, 0, 'B', 1, 0, 0, 0, '2', 1, 0, 0, 0, 'A', 1, 0, 0, 0, '1'};
    Bytes badMarker = narrowOnly;
    AppendNumber(badMarker, 7);
    Bytes wideCut = kOnePair;
    wideCut[18] = 2;  // two wide pairs announced
    // Name length 1 and 'B' are complete, but only two of the four bytes of the value length
    // follow.
    wideCut.insert(wideCut.end(), {1, 0, 0, 0, 'B', 0, 5, 0});  // the second breaks off
    Bytes repeated = {2, 0, 0, 0, 1, 0, 0, 0, 'A', 1, 0, 0, 0, '1', 1, 0, 0, 0, 'A', 1, 0, 0, 0, '2'};

    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::pair<std::u16string, std::u16string>> expected;
    };
    const Case cases[] = {
        {"narrow section only", narrowOnly, {{u"A", u"1"}, {u"B", u"2"}}},
        {"unknown marker", badMarker, {{u"A", u"1"}, {u"B", u"2"}}},
        {"wide section cut", wideCut, {{u"A", u"1"}}},
        {"repeated name keeps first", repeated, {{u"A", u"1"}}},
    };
    for (const Case& c : cases) {
        ComPtr<IStream> stream = StreamWith(c.bytes);
        EXPECT_EQ(S_OK, prefs->Load(stream.Get())) << c.what;
        EXPECT_EQ(c.expected, Pairs()) << c.what;
    }
}

TEST_F(PreferencesPersistenceTest, FailedLoadEmptiesTheSetAndCountsAsAChange) {
    // Ten bytes end just after the first byte of the value length, so the one announced pair is
    // incomplete.
    Bytes narrowCut(kOnePair.begin(), kOnePair.begin() + 10);
    Bytes tooLong;
    AppendNumber(tooLong, 1);
    AppendNumber(tooLong, PreferencesStream::kMaxTextLength + 1);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {{"cut inside the narrow section", narrowCut}, {"length above the limit", tooLong}};
    for (const Case& c : cases) {
        Dictionaries({"builtin://x.sdej"});
        ComPtr<IStream> saved = StreamWith({});
        // Saving with TRUE clears the dirty flag, so the S_OK from IsDirty further down can only
        // come from the failed load.
        prefs->Save(saved.Get(), TRUE);
        std::shared_ptr<const DecorePrefs> record = prefs->CachedDecorePrefs(nullptr, false);
        // Taken after the Dictionaries call, so the difference of one belongs to the load alone.
        const UINT before = Changes();

        ComPtr<IStream> stream = StreamWith(c.bytes);
        EXPECT_EQ(STG_E_READFAULT, prefs->Load(stream.Get())) << c.what;
        EXPECT_TRUE(Pairs().empty()) << c.what;
        EXPECT_EQ(before + 1, Changes()) << c.what;
        EXPECT_EQ(S_OK, prefs->IsDirty()) << c.what;
        // The old dictionaries are gone with the old set.
        std::shared_ptr<const DecorePrefs> after = prefs->CachedDecorePrefs(nullptr, true);
        // The old record is still held here, so its address can't have been reused and different
        // pointers really mean a new record.
        EXPECT_NE(record, after) << c.what;
        EXPECT_TRUE(after->dictionaries.empty()) << c.what;
    }
    // Load takes a stream or a storage, so a plain nullptr would be ambiguous; the cast picks the
    // stream version.
    EXPECT_EQ(STG_E_INVALIDPOINTER, prefs->Load(static_cast<IStream*>(nullptr)));
}

// The length limit applies to loading and not to saving: a value one character over it is written
// without complaint, and reading it back then fails and leaves the set empty.
TEST_F(PreferencesPersistenceTest, LongValueSavesButDoesNotLoad) {
    Put(u"Long", std::u16string(PreferencesStream::kMaxTextLength + 1, u'x'));
    ComPtr<IStream> stream = StreamWith(Saved());
    EXPECT_EQ(STG_E_READFAULT, prefs->Load(stream.Get()));
    EXPECT_TRUE(Pairs().empty());
}

// A stream that refuses every write, or takes only part of one.
class BrokenStream final : public ComObject<IStream> {
public:
    // A success code is allowed too: the stream then claims success but transfers less than it was
    // asked to.
    explicit BrokenStream(HRESULT failure) : failure_(failure) {}
    HRESULT Read(void*, ULONG, ULONG* read) override {
        if (read) *read = 0;
        return failure_;
    }
    HRESULT Write(const void*, ULONG bytes, ULONG* written) override {
        // With a success code half the bytes are reported, so 4 asked for gives 2, and a single
        // byte gives 0.
        if (written) *written = SUCCEEDED(failure_) ? bytes / 2 : 0;
        return failure_;
    }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    HRESULT failure_;
};

TEST_F(PreferencesPersistenceTest, StreamFailuresAreTheirCodes) {
    struct Case {
        HRESULT streamAnswer;
        HRESULT save;
        HRESULT load;
    };
    // An error from the stream comes back unchanged from both calls. If the stream reports success
    // but moves too few bytes, the set supplies its own write or read fault.
    const Case cases[] = {{STG_E_MEDIUMFULL, STG_E_MEDIUMFULL, STG_E_MEDIUMFULL},
                          {S_OK, STG_E_WRITEFAULT, STG_E_READFAULT}};
    for (const Case& c : cases) {
        ComPtr<BrokenStream> stream = MakeComObject<BrokenStream>(c.streamAnswer);
        EXPECT_EQ(c.save, prefs->Save(stream.Get(), TRUE));
        EXPECT_EQ(c.load, prefs->Load(stream.Get()));
    }
}

TEST_F(PreferencesPersistenceTest, StorageUsesTheContentsStream) {
    ULARGE_INTEGER size{};
    EXPECT_EQ(S_OK, prefs->GetSizeMax(&size));
    EXPECT_EQ(10240u, size.QuadPart);
    EXPECT_EQ(STG_E_INVALIDPOINTER, prefs->GetSizeMax(nullptr));

    ComPtr<IStorage> storage;
    ASSERT_EQ(S_OK, CreateMemoryStorage(storage.GetAddressOf()));
    Put(u"A", u"1");
    ASSERT_EQ(S_OK, prefs->InitNew(storage.Get()));
    EXPECT_EQ(S_FALSE, prefs->IsDirty());
    EXPECT_EQ(1u, Pairs().size()) << "InitNew keeps the set";

    Put(u"A", u"2");
    ASSERT_EQ(S_OK, prefs->Save(storage.Get(), FALSE));
    // The flag is cleared although FALSE was passed, unlike a save to a stream, where FALSE keeps
    // it.
    EXPECT_EQ(S_FALSE, prefs->IsDirty());
    ComPtr<IStream> contents;
    ASSERT_EQ(S_OK, storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                        contents.GetAddressOf()));
    Bytes expected = kOnePair;
    // Index 13 is the value in the narrow section, and index 32 is the low byte of the same
    // character in the wide one.
    expected[13] = '2';
    expected[32] = '2';
    EXPECT_EQ(expected, ReadAll(contents.Get()));
    // The stream was opened for exclusive use, so it has to be released before the load below
    // opens it again.
    contents = nullptr;

    ComPtr<TranslationPreferences> other = MakeComObject<TranslationPreferences>();
    ASSERT_EQ(S_OK, other->Load(storage.Get()));
    EXPECT_EQ(Pairs(), other->Pairs());
    EXPECT_EQ(S_OK, other->IsDirty());
    EXPECT_EQ(STG_E_INVALIDPOINTER, other->Load(static_cast<IStorage*>(nullptr)));
}

}  // namespace
}  // namespace mv
