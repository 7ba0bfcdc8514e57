/*
 * Tests the dictionary file object from opening to closing, on real files in a temporary
 * directory. A test opens a path, asks the object for its editing, lookup or persistence
 * interface, and checks the result codes and the entries that iterators return. Much depends on
 * references: one object serves a file while anything holds it, and the file closes when the last
 * pointer goes. The last two tests cover a file that cannot be written and readers running beside
 * a writer.
 */
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/userdict/com/tests/ud_com_fixture.h"
#include "engine/userdict/com/ud_entry_iterators.h"
#include "platform/com/memory.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"

namespace mv {
namespace {

using namespace ud_com_test;
using test_entries::Noun;
using test_entries::Verb;

// Each test gets its own fixture and so its own directory; the default path has no file until a
// test creates it.
class UDFileObjectTest : public ::testing::Test {
protected:
    UDFileObjectTest() { InstallUserDictionaryFiles(); }

    std::string Path(const std::string& name = "user.mvuej") const { return (dir_ / name).string(); }

    // Walks from the iterator's current position and leaves it at the end, so a caller must set
    // the position again before reading once more. An entry that occurs twice is listed twice.
    static std::vector<std::u16string> Leaders(IUDEntryIterator* it) {
        std::vector<std::u16string> leaders;
        LONG atEnd = 0;
        while (SUCCEEDED(it->IsAtEnd(&atEnd)) && !atEnd) {
            ComPtr<IUDEntryGroup> group;
            EXPECT_EQ(S_OK, it->Current(group.GetAddressOf()));
            Bstr leader;
            group->get_LeaderInflection(leader.ReleaseAndGetAddressOf());
            leaders.push_back(leader.Str());
            EXPECT_EQ(S_OK, it->Next());
        }
        return leaders;
    }

    testing::TempDir dir_;
};

TEST_F(UDFileObjectTest, OneObjectPerFileAndTheOpenModes) {
    HRESULT hr = S_OK;
    // Mode 1 opens an existing file and fails when there is none; mode 0 creates one.
    EXPECT_FALSE(Open(Path(), 1, &hr));
    EXPECT_EQ(STG_E_FILENOTFOUND, hr);
    ComPtr<IDispatch> created = Open(Path(), 0, &hr);
    ASSERT_TRUE(created) << std::hex << hr;
    EXPECT_EQ(created.Get(), Open(Path(), 0).Get()) << "an open file is returned whatever the mode";
    // The same file reached through a linked directory gives the same object, so files are matched
    // by where the path leads, not by its spelling.
    std::filesystem::create_directory_symlink(dir_.path(), dir_ / "link");
    EXPECT_EQ(created.Get(), Open((dir_ / "link" / "user.mvuej").string(), 1).Get());

    auto persist = As<IPersistFile>(created.Get());
    LPOLESTR name = nullptr;
    ASSERT_EQ(S_OK, persist->GetCurFile(&name));
    // The name comes back in canonical form, in memory the caller has to free.
    EXPECT_EQ(std::filesystem::canonical(Path()).string(), ToNarrow(name));
    CoTaskMemFree(name);
    // The object is bound to its file: loading another is refused and saving under another name is
    // not implemented, while Save with a null name writes the pending header to its own file.
    EXPECT_EQ(CO_E_ALREADYINITIALIZED, persist->Load(u"/elsewhere.mvuej", 0));
    EXPECT_EQ(E_NOTIMPL, persist->Save(u"/elsewhere.mvuej", TRUE));
    EXPECT_EQ(S_OK, persist->IsDirty()) << "the header is still pending";
    EXPECT_EQ(S_OK, persist->Save(nullptr, TRUE));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    CLSID clsid{};
    EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
    EXPECT_EQ(kUDFileClassID, clsid);
    auto support = As<ISupportErrorInfo>(created.Get());
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_IUDFile));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IUDFileTranslation));

    // Each of these pointers holds a reference to the one object, so all three must go before the
    // file closes.
    persist = nullptr;
    support = nullptr;
    created = nullptr;  // the last reference: the file leaves the table
    EXPECT_EQ(192u, std::filesystem::file_size(Path()));
    // The same call succeeded above while the file was open; now that it is closed, mode 0 would
    // have to create it and finds it already there.
    EXPECT_FALSE(Open(Path(), 0, &hr));
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, hr);
    ComPtr<IDispatch> reopened = Open(Path(), 1, &hr);
    EXPECT_TRUE(reopened) << std::hex << hr;
}

TEST_F(UDFileObjectTest, EditingMapsTheFileErrors) {
    ComPtr<IDispatch> dispatch = Open(Path(), 0);
    auto file = As<IUDFile>(dispatch.Get());
    ASSERT_TRUE(file);
    auto apple = Group(Noun(u"apple"));
    ComPtr<IUDEntryBidirectionalIterator> at;
    // The iterator handed back stands on the new entry.
    ASSERT_EQ(S_OK, file->AddEntry(apple.Get(), at.GetAddressOf()));
    ComPtr<IUDEntryGroup> current;
    ASSERT_EQ(S_OK, at->Current(current.GetAddressOf()));
    EXPECT_EQ(S_OK, current->IsSame(apple.Get()));

    EXPECT_EQ(UDFile::kEntryExists, file->AddEntry(apple.Get(), nullptr));
    // Differs from the stored entry in always-use alone, which is not enough to make it a separate
    // entry, so adding it is refused.
    UDEntryInOSS_EX alwaysRecord = Noun(u"apple");
    alwaysRecord.SetAlwaysUse(1);
    auto always = Group(alwaysRecord);
    EXPECT_EQ(UDFile::kEntryExists, file->AddEntry(always.Get(), nullptr));
    // Replacing works because the only clash is with the entry being replaced.
    EXPECT_EQ(S_OK, file->ReplaceEntry(apple.Get(), always.Get(), nullptr));
    // An empty translation makes the entry invalid, so it does not reach the file.
    UDEntryInOSS_EX invalid = Noun(u"pear");
    invalid.SetTranslation(u"");
    EXPECT_EQ(E_INVALIDARG, file->AddEntry(Group(invalid).Get(), nullptr));
    EXPECT_EQ(E_POINTER, file->AddEntry(nullptr, nullptr));
    EXPECT_EQ(E_POINTER, file->AddEntry(As<IDispatch>(dispatch.Get()).Get(), nullptr)) << "not an entry group";
    // Removing an entry the file does not hold is an error; the next line then adds it.
    EXPECT_EQ(E_INVALIDARG, file->RemoveEntry(Group(Noun(u"pear")).Get(), nullptr));
    EXPECT_EQ(S_OK, file->AddEntry(Group(Noun(u"pear")).Get(), nullptr)) << "no iterator asked";

    ULONG count = 0;
    EXPECT_EQ(S_OK, file->NumberOfEntries(&count));
    // One apple and one pear: the replacement took the old entry's place and added none.
    EXPECT_EQ(2u, count);
    ComPtr<IUDEntryBidirectionalIterator> all;
    ASSERT_EQ(S_OK, file->Entries(all.GetAddressOf()));
    EXPECT_EQ((std::vector<std::u16string>{u"apple", u"pear"}), Leaders(all.Get()));
    ComPtr<IUDEntryBidirectionalIterator> first;
    ASSERT_EQ(S_OK, file->AllEntries(first.GetAddressOf()));
    ComPtr<IUDEntryGroup> stored;
    ASSERT_EQ(S_OK, first->Current(stored.GetAddressOf()));
    LONG alwaysUse = 0;
    // This getter returns the always-use value despite its name.
    stored->get_PreferredPOS(&alwaysUse);
    EXPECT_EQ(1, alwaysUse) << "replaced by the entry that differs in always-use";
}

TEST_F(UDFileObjectTest, LookupsAndTheirFlags) {
    ComPtr<IDispatch> dispatch = Open(Path(), 0);
    auto file = As<IUDFile>(dispatch.Get());
    auto translation = As<IUDFileTranslation>(dispatch.Get());
    UDEntryInOSS_EX giveUp = Verb(3, u"give up");
    giveUp.SetPostposition(0, u"\u3092");
    ASSERT_EQ(S_OK, file->AddEntry(Group(giveUp).Get(), nullptr));
    UDEntryInOSS_EX sheep = Noun(u"sheep");
    // Two inflections with the same text: the inflection lookup gives the entry twice, the
    // headword lookup once.
    sheep.SetSourceInflection(1, u"sheep");
    ASSERT_EQ(S_OK, file->AddEntry(Group(sheep).Get(), nullptr));

    // Expected results for one text: the leaders found by inflection, those found by headword, and
    // whether longer text begins with it. The phrasal verb is found under "give" but not under its
    // full text; "giv" finds nothing yet sets the flag; "SHEEP" shows that case is ignored.
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> inflections;
        std::vector<std::u16string> headword;
        LONG longer;
    };
    const Case cases[] = {
        {u"give", {u"give up"}, {u"give up"}, 0},
        {u"give up", {}, {}, 0},
        {u"giv", {}, {}, 1},
        {u"SHEEP", {u"sheep", u"sheep"}, {u"sheep"}, 0},
    };
    for (const Case& c : cases) {
        Bstr text(c.text);
        ComPtr<IUDEntryIterator> it;
        // Starts at a value that is neither answer, so the first check also shows that the call
        // wrote the flag.
        LONG longer = -1;
        ASSERT_EQ(S_OK, translation->LookupInflectionsEx(text.Get(), it.GetAddressOf(), &longer));
        EXPECT_EQ(c.inflections, Leaders(it.Get()));
        EXPECT_EQ(c.longer, longer);
        // The pointer still holds the previous iterator, which has to be released before it is
        // filled again.
        ASSERT_EQ(S_OK, translation->EntriesWithHeadword(text.Get(), it.ReleaseAndGetAddressOf(), &longer));
        EXPECT_EQ(c.headword, Leaders(it.Get()));
        EXPECT_EQ(c.longer, longer);
        ASSERT_EQ(S_OK, translation->LookupInflections(text.Get(), it.ReleaseAndGetAddressOf()));
        EXPECT_EQ(c.inflections.size(), Leaders(it.Get()).size());
        ComPtr<IUDEntryBidirectionalIterator> range;
        ASSERT_EQ(S_OK, translation->LookupEntries(text.Get(), range.GetAddressOf(), &longer));
        EXPECT_EQ(c.longer, longer);
    }
    Bstr give(u"give");
    // The iterator pointer is required, while the flag pointer may be null, as the next lookup
    // shows.
    EXPECT_EQ(E_POINTER, translation->LookupInflectionsEx(give.Get(), nullptr, nullptr));
    ComPtr<IUDEntryIterator> forward;
    ASSERT_EQ(S_OK, translation->EntriesWithHeadword(give.Get(), forward.GetAddressOf(), nullptr));
    // A headword iterator goes forward only and offers neither a count nor positions.
    LONG value = 0;
    EXPECT_EQ(E_NOTIMPL, forward->Count(&value));
    EXPECT_EQ(E_NOTIMPL, forward->Position(&value));
    EXPECT_EQ(E_NOTIMPL, forward->SetPosition(0));
}

TEST_F(UDFileObjectTest, IteratorsAcrossRemovalAndPositions) {
    ComPtr<IDispatch> dispatch = Open(Path(), 0);
    auto file = As<IUDFile>(dispatch.Get());
    // The entries stand in alphabetical order: ant at 0, bee at 1, cat at 2.
    for (const char16_t* word : {u"ant", u"bee", u"cat"}) ASSERT_EQ(S_OK, file->AddEntry(Group(Noun(word)).Get(), nullptr));

    Bstr bee(u"bee");
    ComPtr<IUDEntryBidirectionalIterator> a;
    ComPtr<IUDEntryBidirectionalIterator> b;
    ASSERT_EQ(S_OK, file->EntriesFrom(bee.Get(), a.GetAddressOf()));
    ASSERT_EQ(S_OK, file->AllEntries(b.GetAddressOf()));
    // One step from the start reaches bee, where the other iterator was placed by text. They count
    // as the same because they stand on the same entry of one order, though they are two objects.
    ASSERT_EQ(S_OK, b->Next());
    EXPECT_EQ(S_OK, a->IsSame(b.Get()));
    EXPECT_EQ(S_OK, a->IsSame(a.Get()));
    EXPECT_EQ(S_FALSE, a->IsSame(nullptr));

    // Both iterators stand on the entry being removed; each then goes on with cat, its successor,
    // instead of failing.
    ASSERT_EQ(S_OK, file->RemoveEntry(Group(Noun(u"bee")).Get(), nullptr));
    EXPECT_EQ((std::vector<std::u16string>{u"cat"}), Leaders(a.Get()));
    EXPECT_EQ((std::vector<std::u16string>{u"cat"}), Leaders(b.Get()));

    LONG count = 0;
    LONG position = 0;
    ASSERT_EQ(S_OK, a->Count(&count));
    EXPECT_EQ(2, count);
    ASSERT_EQ(S_OK, a->Position(&position));
    // Two entries are left, so position 2 is the end, a valid place to stand but with no entry to
    // read; 3 is out of range.
    EXPECT_EQ(2, position);
    EXPECT_EQ(DISP_E_BADINDEX, a->SetPosition(3));
    EXPECT_EQ(DISP_E_BADINDEX, a->Next());
    // At the end even a null out pointer gets the index error, whereas on an entry it succeeds.
    EXPECT_EQ(DISP_E_BADINDEX, a->Current(nullptr));
    EXPECT_EQ(E_POINTER, a->IsAtEnd(nullptr));
    EXPECT_EQ(S_OK, a->SetPosition(0));
    EXPECT_EQ(S_OK, a->Current(nullptr)) << "a null out pointer asks nothing";
    EXPECT_EQ(DISP_E_BADINDEX, a->Previous());
    // From the end one step back reaches cat at 1, the last entry.
    EXPECT_EQ(S_OK, a->SetPosition(2));
    EXPECT_EQ(S_OK, a->Previous());
    EXPECT_EQ((std::vector<std::u16string>{u"cat"}), Leaders(a.Get()));

    // An array iterator is the same only as itself.
    auto translation = As<IUDFileTranslation>(dispatch.Get());
    Bstr ant(u"ant");
    ComPtr<IUDEntryIterator> array1;
    ComPtr<IUDEntryIterator> array2;
    ASSERT_EQ(S_OK, translation->LookupInflections(ant.Get(), array1.GetAddressOf()));
    ASSERT_EQ(S_OK, translation->LookupInflections(ant.Get(), array2.GetAddressOf()));
    EXPECT_EQ(S_OK, array1->IsSame(array1.Get()));
    EXPECT_EQ(S_FALSE, array1->IsSame(array2.Get()));
    EXPECT_EQ(S_FALSE, array1->IsSame(a.Get()));
    EXPECT_EQ(DISP_E_BADINDEX, array1->SetPosition(2));
    // The lookup found one entry, so 1 is the end. Unlike the iterator above, an array iterator
    // can be set there but does not report its position there.
    EXPECT_EQ(S_OK, array1->SetPosition(1));
    EXPECT_EQ(DISP_E_BADINDEX, array1->Position(&position));
    ComPtr<IUDEntryGroup> same1;
    ComPtr<IUDEntryGroup> same2;
    array2->Current(same1.GetAddressOf());
    array2->Current(same2.GetAddressOf());
    EXPECT_EQ(same1.Get(), same2.Get()) << "an array iterator hands out its own groups";

    // A range of the inflection index is never the same as one of the entry order.
    ComPtr<IUDEntryBidirectionalIterator> range;
    ASSERT_EQ(S_OK, translation->LookupEntries(ant.Get(), range.GetAddressOf(), nullptr));
    ComPtr<IUDEntryBidirectionalIterator> ordered;
    ASSERT_EQ(S_OK, file->AllEntries(ordered.GetAddressOf()));
    EXPECT_EQ(S_FALSE, range->IsSame(ordered.Get()));

    // Iterators keep their file alive.
    file = nullptr;
    translation = nullptr;
    dispatch = nullptr;
    EXPECT_EQ(S_OK, ordered->Next());
    ComPtr<IUDEntryGroup> last;
    EXPECT_EQ(S_OK, ordered->Current(last.GetAddressOf()));
}

TEST_F(UDFileObjectTest, ReadOnlyFileRefusesEdits) {
    {
        // The inner scope drops the last reference, so the file is closed before its size is read
        // and its mode changed.
        ComPtr<IDispatch> dispatch = Open(Path(), 0);
        ASSERT_EQ(S_OK, As<IUDFile>(dispatch.Get())->AddEntry(Group(Noun(u"apple")).Get(), nullptr));
    }
    const auto size = std::filesystem::file_size(Path());
    ::chmod(Path().c_str(), 0444);
    // Opens the directories above the file to other users, up to /tmp, so that the changed
    // identity below can still reach it.
    for (std::filesystem::path p = dir_.path(); p.has_relative_path() && p != "/tmp"; p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    // Root may write anything; a file-system identity of nobody may not.
    const bool root = ::geteuid() == 0;
    // Changes the identity for file access checks alone, and just for the calling thread; the
    // effective user stays root.
    if (root) ::setfsuid(65534);
    HRESULT hr = S_OK;
    ComPtr<IDispatch> dispatch = Open(Path(), 1, &hr);
    // Restored before the assertion, which would leave the test at once on failure and keep the
    // changed identity.
    if (root) ::setfsuid(0);
    ASSERT_TRUE(dispatch) << std::hex << hr;
    auto file = As<IUDFile>(dispatch.Get());
    LONG modifiable = 1;
    EXPECT_EQ(S_OK, file->IsModifiable(&modifiable));
    EXPECT_EQ(0, modifiable);
    // Both edits would be valid on a writable file, since pear is new and apple is present, so the
    // refusal comes from the access alone.
    EXPECT_EQ(STG_E_ACCESSDENIED, file->AddEntry(Group(Noun(u"pear")).Get(), nullptr));
    EXPECT_EQ(STG_E_ACCESSDENIED, file->RemoveEntry(Group(Noun(u"apple")).Get(), nullptr));
    ULONG count = 0;
    file->NumberOfEntries(&count);
    EXPECT_EQ(1u, count);
    file = nullptr;
    dispatch = nullptr;
    // Closing leaves the length as it was before the refused edits.
    EXPECT_EQ(size, std::filesystem::file_size(Path()));
}

// Eight threads walk the file while one adds and removes entries.
TEST_F(UDFileObjectTest, ReadersAndAWriterShareTheFile) {
    ComPtr<IDispatch> dispatch = Open(Path(), 0);
    auto file = As<IUDFile>(dispatch.Get());
    // Adds worda to wordt; the writer's "extra" is none of them, so the headword looked up below
    // stays in the file throughout.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(S_OK, file->AddEntry(Group(Noun(u"word" + std::u16string(1, u'a' + i))).Get(), nullptr));

    std::atomic<bool> stop{false};
    // Each reader lowers this as its last act, which tells the writer when to finish.
    std::atomic<int> running{8};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&, r] {
            auto translation = As<IUDFileTranslation>(dispatch.Get());
            // Bounded: readers that follow one another keep a writer waiting.
            for (int round = 0; round < 150 && !stop; ++round) {
                ComPtr<IUDEntryBidirectionalIterator> it;
                if (FAILED(file->AllEntries(it.GetAddressOf()))) ++failures;
                LONG atEnd = 0;
                // The file holds at most 21 entries at a time, so 50 steps leave room to reach the
                // end while the bound keeps each walk finite.
                for (int steps = 0; steps < 50 && SUCCEEDED(it->IsAtEnd(&atEnd)) && !atEnd; ++steps) {
                    ComPtr<IUDEntryGroup> group;
                    const HRESULT current = it->Current(group.GetAddressOf());
                    // The writer may remove an entry between the end check and this call, so a bad
                    // index is a normal outcome here; other errors count as failures.
                    if (FAILED(current) && current != DISP_E_BADINDEX) ++failures;
                    LONG count = 0;
                    it->Count(&count);
                    it->Next();
                }
                Bstr word(u"worda");
                ComPtr<IUDEntryIterator> found;
                if (FAILED(translation->EntriesWithHeadword(word.Get(), found.GetAddressOf(), nullptr))) ++failures;
                ULONG size = 0;
                file->FileSize(&size);
                (void)r;
            }
            --running;
        });
    }
    // Runs at least 20 rounds and goes on until the last reader is done, so the readers have a
    // writer beside them for their whole run.
    for (int round = 0; round < 20 || running > 0; ++round) {
        auto extra = Group(Noun(u"extra"));
        ASSERT_EQ(S_OK, file->AddEntry(extra.Get(), nullptr));
        ASSERT_EQ(S_OK, file->RemoveEntry(extra.Get(), nullptr));
    }
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(0, failures.load());
    ULONG count = 0;
    file->NumberOfEntries(&count);
    // Each round removed the entry it added, so the first twenty remain.
    EXPECT_EQ(20u, count);
}

}  // namespace
}  // namespace mv
