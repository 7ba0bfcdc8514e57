// The document's own engine is the real example engine program: made by
// ProgID, initialised, saved into, found again by the returned ID, and
// terminated when the document lets go of it.

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/editor_document.h"
#include "examples/editor/tests/editor_doubles.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using applet::testing::WriteString;
using testing::FakeHost;

// Registers the built engine program and points its settings at a temporary folder before each
// test, so that user files are written there and not in a real user's data.
class RealEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first, because the document creates its engine by ProgID and needs
        // the entries this writes.
        ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleEngine", {"/RegServer"}), 0);
        WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root_.path().string() + "/");
        WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
        const char* key = "SOFTWARE\\Merovance\\PiloExampleBrowser";
        // These three are the names LocateExampleFiles requires; with one missing it returns
        // false.
        WriteString(HKEY_LOCAL_MACHINE, key, "UserDictName", "PiloUserExamples.txt");
        WriteString(HKEY_LOCAL_MACHINE, key, "UserMemoName", "PiloExampleMemos.txt");
        WriteString(HKEY_LOCAL_MACHINE, key, "SysDictName", "PiloExamples.txt");
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override { CoUninitialize(); }

    // A fixture member, so the folder outlives the test body and TearDown.
    mv::testing::TempDir root_;
};

// Follows one example through a save as new, a lookup by the returned ID, an overwrite and the
// release of the engine.
TEST_F(RealEngine, TheSavedExampleIsFoundByTheReturnedId) {
    applet::testing::RecordingReporter reporter;
    FakeHost host;
    CPiloExampleEditorDoc doc(host, 0);
    // No engine is handed over, so the document has to make its own, which the two assertions
    // after this confirm.
    doc.NewExample();
    ASSERT_TRUE(doc.OwnsEngine());
    ASSERT_TRUE(doc.HasEngine());
    std::vector<std::string> tabs;
    std::vector<LONG> types;
    ASSERT_EQ(doc.EngineClient().GetAllTabs(tabs, types), 0);
    // Guards the call to back(), which needs a non-empty list.
    ASSERT_FALSE(tabs.empty());
    const std::string tab = tabs.back();
    // The main category is made first with an empty sub category, then the sub category beneath
    // it. Both must exist before the host offers them as the place to save.
    ASSERT_EQ(doc.EngineClient().CreateCategory(tab, "旅行", ""), 0);
    ASSERT_EQ(doc.EngineClient().CreateCategory(tab, "旅行", "ホテル"), 0);
    host.saveNewChoice = {tab, "旅行", "ホテル"};
    doc.SetExampleTexts("", "", "", "予約の確認", "Booking", "予約を確認します。", "I confirm the booking.", "メモ");
    doc.SetModifiedFlag(true);
    // False saves as new: the place comes from the host's saveNewChoice and the ID from the
    // engine.
    ASSERT_TRUE(doc.SaveExample(false));
    EXPECT_TRUE(reporter.messages.empty());
    const std::string id = doc.Current()->ID;
    ASSERT_FALSE(id.empty());

    Bstr titleJ, titleE, textJ, textE, memo;
    // Both start at -1, a value that neither check below accepts, so an output the call left
    // unwritten would be noticed.
    LONG dataType = -1;
    LONG code = -1;
    // Reads from the engine itself and not from the document's copy. The call reports twice: the
    // HRESULT for the call, and code for the engine's own result.
    ASSERT_EQ(doc.EngineClient().Engine()->GetExmData(Bstr(std::string_view(id)).Get(), titleJ.ReleaseAndGetAddressOf(),
                                                      titleE.ReleaseAndGetAddressOf(), textJ.ReleaseAndGetAddressOf(),
                                                      textE.ReleaseAndGetAddressOf(), memo.ReleaseAndGetAddressOf(),
                                                      &dataType, &code),
              S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(titleJ.Utf8(), "予約の確認");
    EXPECT_EQ(textE.Utf8(), "I confirm the booking.");
    // 1 is kUserData: a saved example belongs to the user, not to the system file.
    EXPECT_EQ(dataType, 1);

    // Overwritten under its ID.
    doc.SetExampleTexts(tab, "旅行", "ホテル", "予約の確認", "Booking", "予約を確認します。", "Booking confirmed.", "メモ");
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.SaveExample(true));
    // The ID is read from the document again, so the lookup follows whatever ID the overwrite left
    // there. The string holders are reused, each releasing its earlier text first.
    ASSERT_EQ(doc.EngineClient().Engine()->GetExmData(Bstr(std::string_view(doc.Current()->ID)).Get(),
                                                      titleJ.ReleaseAndGetAddressOf(), titleE.ReleaseAndGetAddressOf(),
                                                      textJ.ReleaseAndGetAddressOf(), textE.ReleaseAndGetAddressOf(),
                                                      memo.ReleaseAndGetAddressOf(), &dataType, &code),
              S_OK);
    EXPECT_EQ(textE.Utf8(), "Booking confirmed.");
    // Letting go of the connections must drop the engine while the document itself still exists.
    doc.ReleaseConnections();
    EXPECT_FALSE(doc.HasEngine());
}

}  // namespace
}  // namespace mv::examples
