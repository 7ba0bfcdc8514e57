/*
 * Checks the engine's version of the user dictionary services: opening dictionary files, checking
 * entries and recognising archive dictionaries. The fixture installs the services, and the tests
 * reach them through TheUserDictionaryServices() or through an entry's own Validate. Installation
 * therefore has to come before either is used.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/server/engine_user_dictionary_services.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_preferences.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/tests/ud_test_entries.h"
#include "platform/win32/codepage.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using testing::RecordingTranslationError;

class EngineUserDictionaryServicesTest : public ::testing::Test {
protected:
    EngineUserDictionaryServicesTest() { InstallUserDictionaryServices(); }

    testing::ApartmentScope apartment;
    mv::testing::TempDir dir;
};

// The engine's services open real files through the process's table.
TEST_F(EngineUserDictionaryServicesTest, OpensUserDictionaryFiles) {
    UserDictionaryServices& services = TheUserDictionaryServices();
    const std::u16string path = ToWide((dir.path() / "mine.mvuej").string());
    // The service returns a pointer and reports failure by throwing the HRESULT, so a missing file
    // opened for reading has to land in the catch block.
    try {
        services.OpenUserDictionaryDispatch(path, UserDictionaryServices::kRead);
        ADD_FAILURE() << "a missing file opens";
    } catch (HRESULT hr) {
        EXPECT_EQ(STG_E_FILENOTFOUND, hr);
    }
    ComPtr<IDispatch> created;
    // The returned pointer already carries a reference for the caller. Attach takes it over
    // without adding another.
    created.Attach(services.OpenUserDictionaryDispatch(path, UserDictionaryServices::kCreate));
    ComPtr<IUDFile> file;
    ASSERT_EQ(S_OK, created->QueryInterface(IID_IUDFile, file.ReleaseAndGetVoidAddressOf()));
    ComPtr<IUDEntryGroup> group;
    group.Attach(new COM_UDEntryGroup_EJ(test_entries::Noun(u"apple")));
    // Attach does not count a reference, so the one that group releases at the end is added by
    // hand.
    group->AddRef();
    EXPECT_EQ(S_OK, file->AddEntry(group.Get(), nullptr));
    ComPtr<IDispatch> again;
    again.Attach(services.OpenUserDictionaryDispatch(path, UserDictionaryServices::kRead));
    // While the first object is still held, opening the same path gives that very object, even
    // though the mode is now kRead and not kCreate.
    EXPECT_EQ(created.Get(), again.Get());
}

// Entry checks report through the engine's messages.
TEST_F(EngineUserDictionaryServicesTest, EntryChecksReportEngineMessages) {
    auto client = MakeComObject<RecordingTranslationError>();
    UDEntryInOSS_EX record = test_entries::Noun(u"apple");
    // Puts one field out of range in an otherwise usable noun, so that the check has something to
    // report.
    record.SetGrossPOS(0);
    ComPtr<IUDEntryGroup> group;
    group.Attach(new COM_UDEntryGroup_EJ(record));
    group->AddRef();
    // An entry that fails its check gives S_FALSE, which is still a success code. Callers have to
    // compare with S_OK and not just test for failure.
    EXPECT_EQ(S_FALSE, group->Validate(static_cast<ITranslationError*>(client.Get()), group.Get()));
    ASSERT_FALSE(client->entries.empty());
    EXPECT_EQ(112, client->entries[0].code);
    // Position 0 means the summary starts with this text; more may follow it.
    EXPECT_EQ(0, client->entries[0].summary.find(u"Value for field out of range.")) << ToNarrow(client->entries[0].summary);
}

TEST_F(EngineUserDictionaryServicesTest, ArchiveItemsOfThePreferences) {
    auto prefs = MakeComObject<TranslationPreferences>();
    UserDictionaryServices& services = TheUserDictionaryServices();
    IUnknown* object = static_cast<ITranslationPreferences2*>(prefs.Get());
    EXPECT_TRUE(services.IsTMADictionaryItem(object, "memory.tmaej"));
    EXPECT_FALSE(services.IsTMADictionaryItem(object, "mine.mvuej"));
    // Without a preferences object the name alone still decides, and letter case is ignored.
    EXPECT_TRUE(services.IsTMADictionaryItem(nullptr, "old.TmA"));
}

}  // namespace
}  // namespace mv
