// User-dictionary editing through the manager: new files, the conversion of
// entry objects into records with its reports, checks, and changes to a
// configured user dictionary with their notifications.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/browsing/ud_entry_conversion.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::testing {
namespace {

// The cast names the base whose IDispatch is meant. No reference is added, so the caller's ComPtr
// has to outlive the call that uses the result.
IDispatch* Dispatch(RecordingTranslationError* errors) {
    return static_cast<RecordingTranslationError::DefaultDispatch*>(errors);
}

// A sub part of speech of Unknown is not written at all, which leaves the new entry at its own
// default. The tests use this to make entries that the conversion refuses.
ComPtr<IDispatch> NewEntry(const std::u16string& pos, const std::u16string& subPOS = u"Unknown") {
    ComPtr<IDispatch> entry = UDStandaloneEntry::Create();
    const UDEntryAccess write(entry.Get());
    write.PutSourcePartOfSpeech(pos);
    if (subPOS != u"Unknown") write.PutSourceSubPartOfSpeech(subPOS);
    return entry;
}

// These two texts are enough for a noun to pass the check when neither is empty. Each call makes a
// new object, so two calls with the same words give equal contents but different identities.
ComPtr<IDispatch> Noun(const std::u16string& word, const std::u16string& translation) {
    ComPtr<IDispatch> entry = NewEntry(u"Noun");
    const UDEntryAccess write(entry.Get());
    write.PutSourceInflection(u"Singular", word);
    write.PutTranslationInflection(u"Noun Base Form", translation);
    return entry;
}

// Gives -1 when the argument object does not offer the details interface, so a missing details
// object shows up as a wrong field and not as a crash. The variant must hold an object pointer.
LONG FieldCode(const Variant& details) {
    const auto object = As<IUDValidationErrorDetails>(V_DISPATCH(&details));
    LONG field = -1;
    if (object) object->get_FieldCode(&field);
    return field;
}


class UDEditingTest : public BrowsingFixture {
protected:
    UDEditingTest() {
        user = UserDictionary("edit.mvuej", {NounRecord(u"pen", u"pen")});
        prefs = Preferences({"file:///" + user});  // listed as the engine names it
        manager = Manager(prefs.Get());
        editing = As<IDictionaryBrowsing_UDEditing>(manager.Get());
        name = Bstr(std::u16string_view(ToWide("file:///" + user)));
    }

    // Members are destroyed in reverse order, so the interfaces on the manager are let go before
    // the preferences it was made from.
    std::string user;
    ComPtr<TranslationPreferences> prefs;
    ComPtr<IDispatch> manager;
    ComPtr<IDictionaryBrowsing_UDEditing> editing;
    Bstr name;
};

TEST_F(UDEditingTest, CreateNewUserDictionary) {
    const std::string closed = (dir / "fresh.MVUEJ").string();
    // The stream is a temporary and closes at the end of this statement, so the file is no longer
    // open when the manager replaces it. Its text is not a dictionary, which shows that the old
    // contents are not read, and the upper-case extension is accepted as well.
    std::ofstream(closed) << "not a dictionary";
    Bstr path{std::u16string_view(ToWide(closed))};
    ASSERT_EQ(S_OK, editing->CreateNewUserDictionary(path.Get()));
    EXPECT_EQ(0u, UserEntryCount(closed));

    // The configured dictionary is open in this process: refused, entries kept.
    ComPtr<IDispatch> open;
    // Attach takes over the reference that the call returns. The object lives to the end of the
    // test, so the file is still open during the refused call.
    open.Attach(OpenUserDictionaryDispatch(ToWide(user), 1));
    Bstr path2{std::u16string_view(ToWide(user))};
    EXPECT_EQ(STG_E_SHAREVIOLATION, editing->CreateNewUserDictionary(path2.Get()));
    EXPECT_EQ(1u, UserEntryCount(user));

    // The extension differs from the accepted one only in its last letter. The refusal comes
    // before anything is written, so no file is left behind.
    Bstr other{std::u16string_view(ToWide((dir / "other.mvuex").string()))};
    EXPECT_EQ(E_INVALIDARG, editing->CreateNewUserDictionary(other.Get()));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.mvuex"));
}

TEST_F(UDEditingTest, UnknownSubPOSNamesAreReportedByField) {
    struct Case {
        std::u16string pos;
        LONG code, field;
    };
    // Each entry has a part of speech but no sub part of speech. The conversion to a record fails
    // and reports once, with a code and a field of its own for each: Verb gives code 124 and field
    // 2.
    const Case cases[] = {{u"Verb", 124, 2}, {u"Preposition", 112, 3}, {u"Adjective", 128, 4}};
    for (const Case& c : cases) {
        ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
        const ComPtr<IDispatch> entry = NewEntry(c.pos);
        EXPECT_EQ(E_INVALIDARG, editing->ValidateEntry(entry.Get(), Dispatch(errors.Get())));
        ASSERT_EQ(1u, errors->entries.size());
        EXPECT_EQ(c.code, errors->entries[0].code);
        EXPECT_EQ(3, errors->entries[0].severity);
        EXPECT_EQ(c.field, FieldCode(errors->entries[0].arg1));
    }
    // A null error object is allowed: the result code alone tells of the failure.
    EXPECT_EQ(E_INVALIDARG, editing->ValidateEntry(NewEntry(u"Special").Get(), nullptr));
}

TEST_F(UDEditingTest, ValidateEntryAnswersByTheCheck) {
    EXPECT_EQ(S_OK, editing->ValidateEntry(Noun(u"cup", u"koppu").Get(), nullptr));
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
    // S_FALSE means that the entry could be converted but did not pass the check, here because
    // both texts are empty. An entry that cannot be converted gives E_INVALIDARG instead.
    EXPECT_EQ(S_FALSE, editing->ValidateEntry(Noun(u"", u"").Get(), Dispatch(errors.Get())));
    EXPECT_FALSE(errors->entries.empty());
}

TEST(UDEntryConversion, RecordFields) {
    const ComPtr<IDispatch> adjective = NewEntry(u"Adjective", u"Preposition");
    const UDEntryAccess write(adjective.Get());
    write.PutSourceInflection(u"Adjective Base Form", u"fond");
    write.PutSemanticSlot(u"1", {u"human", u"animal"});
    // Any non-zero preference is meant to end up as 1 in the record: 5 goes in and AlwaysUse reads
    // 1.
    write.PutPreferredPOS(5);
    write.PutTranslationInflectionPattern(u"Automatic");
    Bstr base{std::u16string_view(u"Adjective Base Form")};
    // Counts are stored as whole numbers in steps of 1/2048: 0.5 becomes 1024 and -1.0 becomes
    // -2048. NaN has no place on that scale and is stored as 0.
    ASSERT_EQ(S_OK, As<IDictionaryLookupResultEntry_LearningData>(adjective.Get())->put_LearningCount(base.Get(), 0.5f));
    const UDEntryInOSS_EX record = CopyUDEntryToUDEntryGroup(adjective.Get(), nullptr);
    EXPECT_EQ(1, record.GrossPOS());
    EXPECT_EQ(2, record.AdjectiveSubtype());
    EXPECT_EQ(u"fond", record.SourceInflection(0));
    EXPECT_EQ(u"human animal", record.SemanticSlot(0));
    EXPECT_EQ(u"automatic", record.SemanticSlot(1)) << "the second slot of a prepositional adjective";
    EXPECT_EQ(1u, record.AlwaysUse());
    EXPECT_EQ(u"", record.TranslationInflectionPattern());
    EXPECT_EQ(1024, record.LearningCount(0));
    // The mask picks bits 0, 1 and 3, which must all be set; the other flag bits are left out of
    // the comparison.
    EXPECT_EQ(0x0Bu, record.LearningFlags(0) & 0x0Bu);

    UDEntryInOSS_EX counts;
    SetLearningCount(counts, 1, -1.0f);
    SetLearningCount(counts, 2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(-2048, counts.LearningCount(1));
    EXPECT_EQ(0, counts.LearningCount(2));

    // An object that is not a user entry gives the empty record.
    ComPtr<RecordingWatcher> other = MakeComObject<RecordingWatcher>();
    EXPECT_EQ(0, CopyUDEntryToUDEntryGroup(other->AsDispatch(), nullptr).GrossPOS());
}

TEST_F(UDEditingTest, UpdateEntryAddsReplacesAndRemoves) {
    ComPtr<RecordingWatcher> watcher = MakeComObject<RecordingWatcher>();
    ASSERT_EQ(S_OK, As<IDictionaryBrowsing_DictionaryWatcher>(manager.Get())->AddDictionaryWatcher(watcher->AsDispatch()));
    const ComPtr<IDispatch> cup = Noun(u"cup", u"koppu");
    // A null old entry means add, a null new entry means remove, both given mean replace, and both
    // null succeeds without a change or a notification. The count runs 1, 2 with cup, 3 with mug,
    // 3 after jar replaces cup, and 2 once jar is removed.
    ASSERT_EQ(S_OK, editing->UpdateEntry(name.Get(), nullptr, cup.Get(), nullptr));
    EXPECT_EQ(2u, UserEntryCount(user));
    ASSERT_EQ(1u, watcher->calls.size());
    EXPECT_EQ(ToWide("file:///" + user), watcher->calls[0].name);
    EXPECT_EQ(nullptr, watcher->calls[0].oldEntry);
    // The watcher receives the very object passed to UpdateEntry, so pointers can be compared.
    EXPECT_EQ(cup.Get(), watcher->calls[0].newEntry);

    const ComPtr<IDispatch> mug = Noun(u"mug", u"magu");
    ASSERT_EQ(S_OK, editing->UpdateEntry(name.Get(), nullptr, mug.Get(), nullptr));
    EXPECT_EQ(3u, UserEntryCount(user));

    // A replacement that duplicates another entry: reported once, nothing changes.
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
    // The new noun is another object than mug with the same contents, so duplicates are found by
    // contents and not by identity.
    EXPECT_EQ(UDFile::kEntryExists,
              editing->UpdateEntry(name.Get(), cup.Get(), Noun(u"mug", u"magu").Get(), Dispatch(errors.Get())));
    ASSERT_EQ(1u, errors->entries.size());
    EXPECT_EQ(152, errors->entries[0].code);
    EXPECT_EQ(3u, UserEntryCount(user)) << "the original stays";
    EXPECT_EQ(2u, watcher->calls.size()) << "no change, no news";

    // An invalid new entry leaves the old one too.
    EXPECT_EQ(E_INVALIDARG, editing->UpdateEntry(name.Get(), cup.Get(), NewEntry(u"Verb").Get(), nullptr));
    EXPECT_EQ(3u, UserEntryCount(user));

    const ComPtr<IDispatch> jar = Noun(u"jar", u"kame");
    ASSERT_EQ(S_OK, editing->UpdateEntry(name.Get(), cup.Get(), jar.Get(), nullptr));
    EXPECT_EQ(3u, UserEntryCount(user));
    ASSERT_EQ(S_OK, editing->UpdateEntry(name.Get(), jar.Get(), nullptr, nullptr));
    EXPECT_EQ(2u, UserEntryCount(user));
    EXPECT_EQ(S_OK, editing->UpdateEntry(name.Get(), nullptr, nullptr, nullptr));
    // The four calls are cup added, mug added, cup replaced by jar, and jar removed. The refused
    // updates and the one with two nulls add none, which is why the replacement stands at index 2.
    ASSERT_EQ(4u, watcher->calls.size());
    EXPECT_EQ(cup.Get(), watcher->calls[2].oldEntry);
    EXPECT_EQ(jar.Get(), watcher->calls[2].newEntry);

    // A name that is not configured and the name of a system dictionary are refused with the same
    // code.
    Bstr unknown{std::u16string_view(u"nowhere.mvuej")};
    EXPECT_EQ(E_INVALIDARG, editing->UpdateEntry(unknown.Get(), nullptr, mug.Get(), nullptr));
    Bstr system{std::u16string_view(u"builtin://Merovance E to J Dictionary.sdej")};
    EXPECT_EQ(E_INVALIDARG, editing->UpdateEntry(system.Get(), nullptr, mug.Get(), nullptr));
}

}  // namespace
}  // namespace mv::testing
