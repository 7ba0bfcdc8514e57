/*
 * Drives an editor document through its public calls and checks what reaches the doubles around
 * it: view hints, questions, saved texts and error messages. A typical test connects engine and
 * callback with HandOver, sends an example with Receive, dirties it with Edit, and then saves,
 * deletes or replaces it. The host double merely counts posted commands, so the tests call
 * OnNewDataSent themselves to finish a transfer. The OwnEngine fixture replaces the handed-over
 * engine with one that the document activates through COM.
 */
#include "examples/editor/editor_document.h"

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/tests/editor_doubles.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

using applet::testing::RecordingReporter;
using testing::FakeCallback;
using testing::FakeEngine;
using testing::FakeHost;

// The host is declared before doc because doc's constructor takes it. The framework builds a new
// fixture object for each test, so these recorders start out empty every time.
class Document : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }

    // An existing user example, taken over.
    void Receive(const std::string& id = "ID1", LONG system = 1) {
        // The second argument is 1 for a user example and 0 for a system one, whatever its name
        // suggests; it ends up in DataType.
        doc.SetModifyObject(0, system, id, "DB", "Main", "Sub", "tj", "te", "xj", "xe", "memo");
        doc.OnNewDataSent();
    }
    // Needs a current example, since the pointer is dereferenced unchecked. Only TitleJ changes,
    // by one more mark per call, so the saved title shows how many edits it has seen: "tj", then
    // "tj!", then "tj!!".
    void Edit() {
        const ExampleRecord& e = *doc.Current();
        doc.SetExampleTexts(e.DB, e.MainCategory, e.SubCategory, e.TitleJ + "!", e.TitleE, e.TextJ, e.TextE, e.Memo);
        doc.SetModifiedFlag(true);
    }
    // Command 1 passes the engine and command 2 the callback. A failing ASSERT in here leaves only
    // this helper; the calling test goes on.
    void HandOver() {
        ASSERT_EQ(doc.OnCommandEx(1, engine.Get()), S_OK);
        doc.OnCommandEx(2, callback.Get());
    }

    RecordingReporter reporter;
    FakeHost host;
    CPiloExampleEditorDoc doc{host, 0};
    ComPtr<FakeEngine> engine = MakeComObject<FakeEngine>();
    ComPtr<FakeCallback> callback = MakeComObject<FakeCallback>();
};

TEST_F(Document, ReceivingAndDeletionEdgeCases) {
    // bCreate: the database travels in the ID's place.
    HandOver();
    // "T" becomes the database, while "X", in the usual database position, is dropped. The texts
    // are dropped too: TitleJ comes out empty, not "tj". The 0 for a system example does not
    // survive either, because a new example has DataType 1.
    doc.SetModifyObject(1, 0, "T", "X", "A", "B", "tj", "te", "xj", "xe", "m");
    EXPECT_EQ(host.posted, 1);
    EXPECT_EQ(doc.Current(), nullptr) << "taken over only by the posted command";
    doc.OnNewDataSent();
    const ExampleRecord* e = doc.Current();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->DB, "T");
    EXPECT_EQ(e->ID, "");
    EXPECT_EQ(e->MainCategory, "A");
    EXPECT_EQ(e->SubCategory, "B");
    EXPECT_EQ(e->TitleJ, "");
    EXPECT_TRUE(e->IsNew);
    EXPECT_EQ(e->DataType, 1);
    EXPECT_EQ(host.hints, std::vector<int>{kHintWholeExample});
    EXPECT_FALSE(doc.IsModified());

    // Two sends before the take-over: the second one is taken; the second
    // command finds nothing.
    doc.SetModifyObject(0, 1, "first", "DB", "M", "S", "a", "b", "c", "d", "");
    doc.SetModifyObject(0, 0, "second", "DB", "M", "S", "a", "b", "c", "d", "");
    doc.OnNewDataSent();
    EXPECT_EQ(doc.Current()->ID, "second");
    EXPECT_EQ(doc.Current()->DataType, 0);
    // The address is compared, not the contents: a command with nothing waiting must leave this
    // very record in place.
    const ExampleRecord* taken = doc.Current();
    doc.OnNewDataSent();
    EXPECT_EQ(doc.Current(), taken);
}

TEST_F(Document, CancelKeepsTheEditsAndForgetsTheRefusedExample) {
    HandOver();
    Receive("ID1");
    Edit();
    // ID1 has unsaved edits, so taking over ID2 first raises the save query. The true recorded
    // with the question means that overwriting is on offer, as ID1 already exists.
    doc.SetModifyObject(0, 1, "ID2", "DB", "M", "S", "a", "b", "c", "d", "");
    host.queryAnswer = 0;  // キャンセル
    doc.OnNewDataSent();
    ASSERT_EQ(host.queries.size(), 1u);
    EXPECT_EQ(host.queries[0], std::make_pair(IDS_SAVE_BEFORE_NEW, true));
    EXPECT_EQ(doc.Current()->ID, "ID1");
    EXPECT_EQ(doc.Current()->TitleJ, "tj!");
    EXPECT_TRUE(doc.IsModified());
    host.hints.clear();
    // Neither ID is followed now: ID2 was never taken over, and ID1 stopped being the last
    // received example when ID2 arrived. So neither rename may reach the current record.
    doc.SetModifiedID("ID2", "ID3", "new memo");
    EXPECT_TRUE(host.hints.empty());
    EXPECT_EQ(doc.Current()->Memo, "memo");
    doc.SetModifiedID("ID1", "ID9", "memo 2");
    EXPECT_EQ(doc.Current()->ID, "ID1") << "the refused example was the last one received";
}

TEST_F(Document, TheReceivedExampleFollowsAChangedId) {
    HandOver();
    Receive("ID1");
    host.hints.clear();
    // ID0 is not the received example, so nothing is redrawn. The matching rename below changes
    // both ID and memo, yet the views get the memo hint alone.
    doc.SetModifiedID("ID0", "ID9", "memo 2");
    EXPECT_TRUE(host.hints.empty());
    doc.SetModifiedID("ID1", "ID9", "memo 2");
    EXPECT_EQ(doc.Current()->ID, "ID9");
    EXPECT_EQ(doc.Current()->Memo, "memo 2");
    EXPECT_EQ(host.hints, std::vector<int>{kHintMemo});
    // Replaced by a new example, it follows no more.
    doc.NewExample();
    host.hints.clear();
    doc.SetModifiedID("ID9", "ID10", "");
    EXPECT_TRUE(host.hints.empty());
}

TEST_F(Document, IncompleteExampleAsksTheDiscardQuestion) {
    HandOver();
    // The empty sub-category and texts leave this record incomplete, so the host gets the yes/no
    // discard question in place of the save query.
    doc.SetModifyObject(1, 0, "T", "", "A", "", "", "", "", "", "");
    doc.OnNewDataSent();
    doc.SetModifiedFlag(true);
    // The refusal has to come first: it keeps the modified record, so the second round asks again.
    // Once ID2 is accepted there would be no edits left to ask about.
    for (bool answer : {false, true}) {
        host.discardAnswer = answer;
        doc.SetModifyObject(0, 1, "ID2", "DB", "M", "S", "a", "b", "c", "d", "");
        doc.OnNewDataSent();
        EXPECT_EQ(host.discardQuestions.back(), IDS_DISCARD_FOR_NEW);
        EXPECT_EQ(doc.Current()->ID, answer ? "ID2" : "");
    }
    EXPECT_TRUE(host.queries.empty());
}

TEST_F(Document, DeletionsInTheBrowser) {
    // The first four members are the arguments of one deletion, the rest the state expected
    // afterwards. isNew means the stored example is gone, so overwriting is no longer possible.
    struct Case {
        const char *db, *main, *sub, *id;
        bool isNew;
        const char *mainAfter, *subAfter;
        int notices;
    };
    // The current example is ID1 in DB/Main/Sub. A matching ID alone makes it new and keeps its
    // categories, while a deleted category also clears the matching names. Any deletion in the
    // same database sends a notice and a category hint, even for the unrelated ID2; in database X
    // nothing happens although every other field matches.
    const Case cases[] = {
        {"DB", "", "", "ID1", true, "Main", "Sub", 1},
        {"DB", "Main", "Sub", "ID1", true, "Main", "Sub", 1},
        {"DB", "Other", "Sub", "", true, "Main", "", 1},  // same-named sub-category elsewhere
        {"DB", "Main", "", "", true, "", "", 1},
        {"DB", "Other", "", "", false, "Main", "Sub", 1},
        {"DB", "", "", "ID2", false, "Main", "Sub", 1},
        {"X", "Main", "Sub", "ID1", false, "Main", "Sub", 0},  // another database
    };
    HandOver();
    for (const Case& c : cases) {
        Receive("ID1");
        Edit();
        host.deletionNotices = 0;
        // Receive has just added its own whole-example hint, which would spoil the comparison
        // below.
        host.hints.clear();
        ASSERT_TRUE(doc.CanOverwrite());
        doc.SetDeletedID(c.db, c.main, c.sub, c.id);
        const ExampleRecord& e = *doc.Current();
        EXPECT_EQ(e.IsNew, c.isNew) << c.db << c.main << c.sub << c.id;
        EXPECT_EQ(doc.CanOverwrite(), !c.isNew);
        EXPECT_EQ(e.MainCategory, c.mainAfter);
        EXPECT_EQ(e.SubCategory, c.subAfter);
        EXPECT_EQ(host.deletionNotices, c.notices);
        EXPECT_EQ(host.hints, c.notices ? std::vector<int>{kHintCategories} : std::vector<int>{});
        // With the flag still set, the next Receive would raise the save query, and the host's
        // default answer 0 would refuse the example.
        doc.SetModifiedFlag(false);
    }
}

TEST_F(Document, SavesThroughTheCallbackInOrder) {
    HandOver();
    Receive("ID1");
    Edit();
    ASSERT_TRUE(doc.SaveExample(true));
    EXPECT_EQ(callback->saved,
              (std::vector<std::string>{"1", "ID1", "DB", "Main", "Sub", "tj!", "te", "xj", "xe", "memo"}));
    // The document adopts the ID that the callback returns, here B7 in place of ID1.
    EXPECT_EQ(doc.Current()->ID, "B7");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(engine->calls.empty()) << "the browser's engine is not used for a save";

    // No ID back: the ID stays.
    callback->returnId = false;
    Edit();
    ASSERT_TRUE(doc.SaveExample(true));
    EXPECT_EQ(doc.Current()->ID, "B7");

    // As new: the dialog's place and an empty ID; a system example becomes the user's.
    Receive("SYS", 0);
    Edit();
    callback->returnId = true;
    callback->nextId = "B8";
    ASSERT_TRUE(doc.SaveExample(false));
    // The dialog is preset from the current record, but the save uses the place chosen there:
    // D/M/S instead of DB/Main/Sub.
    ASSERT_EQ(host.saveNewPresets.size(), 1u);
    EXPECT_EQ(host.saveNewPresets[0].DB, "DB");
    EXPECT_EQ(host.saveNewPresets[0].SubCategory, "Sub");
    EXPECT_EQ(callback->saved,
              (std::vector<std::string>{"0", "", "D", "M", "S", "tj!", "te", "xj", "xe", "memo"}));
    EXPECT_EQ(doc.Current()->ID, "B8");
    EXPECT_EQ(doc.Current()->DataType, 1);
    EXPECT_FALSE(doc.Current()->IsNew);

    // A cancelled save-new dialog changes nothing.
    Edit();
    host.saveNewAnswer = false;
    EXPECT_FALSE(doc.SaveExample(false));
    EXPECT_EQ(doc.Current()->ID, "B8");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Document, AFailingCallbackShowsTheErrorAndStopsTheClose) {
    HandOver();
    Receive("ID1");
    Edit();
    callback->failure = E_FAIL;
    // This answer leads the query into an overwriting save. When that save fails, the query
    // returns false, so the caller must not go on closing.
    host.queryAnswer = IDC_SAVE_OVERWRITE;
    EXPECT_FALSE(doc.QuerySaveChanges(IDS_SAVE_BEFORE_EXIT, IDS_DISCARD_FOR_EXIT));
    ASSERT_EQ(reporter.messages.size(), 1u);
    const std::string& text = reporter.messages[0].text;
    // rfind with position 0 can match only at the start, so this is a prefix test. The message
    // opens with source and description from the COM error info and ends with the name of the
    // failed call.
    EXPECT_EQ(text.rfind("[src] desc\n", 0), 0u) << text;
    const std::string label = "CPiloExampleEditorCallbackHelper::SaveData()\n";
    ASSERT_GE(text.size(), label.size());
    EXPECT_EQ(text.substr(text.size() - label.size()), label);
    EXPECT_EQ(reporter.messages[0].caption, applet::kClientErrorCaption);
    EXPECT_EQ(reporter.messages[0].style, applet::MB_SYSTEMMODAL | applet::MB_ICONERROR);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.Current()->TitleJ, "tj!");
}

TEST_F(Document, WithoutACallbackTheEngineSaves) {
    ASSERT_EQ(doc.OnCommandEx(1, engine.Get()), S_OK);
    Receive("ID1");
    // A null callback is what sends the saves to the engine.
    doc.OnCommandEx(2, nullptr);
    Edit();
    ASSERT_TRUE(doc.SaveExample(true));
    EXPECT_EQ(engine->lastTexts,
              (std::vector<std::string>{"ID1", "DB", "Main", "Sub", "tj!", "te", "xj", "xe", "memo"}));
    EXPECT_EQ(doc.Current()->ID, "U1");

    Edit();
    ASSERT_TRUE(doc.SaveExample(false));
    // A create passes eight texts, with no ID in front. The second mark in the title comes from
    // the second Edit, made on top of the saved text.
    EXPECT_EQ(engine->lastTexts, (std::vector<std::string>{"D", "M", "S", "tj!!", "te", "xj", "xe", "memo"}));

    // A code fails the save and the engine's text is shown.
    Edit();
    engine->saveCode = 5;
    EXPECT_FALSE(doc.SaveExample(true));
    EXPECT_TRUE(doc.IsModified());
    // Engine codes are turned into text by GetErrorMessage and shown through the host, not through
    // the reporter that shows callback failures.
    EXPECT_EQ(host.engineErrors, std::vector<std::string>{"engine says 5"});
    EXPECT_TRUE(reporter.messages.empty());
    // The handed-over engine is never terminated.
    doc.ReleaseConnections();
    for (const auto& call : engine->calls) EXPECT_NE(call, "TerminateEngine");
}

TEST_F(Document, WithNoEngineTheSaveFailsSilently) {
    // Nothing registered under the engine's ProgID.
    EXPECT_EQ(doc.OnCommandEx(1, callback.Get()), E_OUTOFMEMORY) << "no engine behind that object";
    EXPECT_EQ(doc.OnCommandEx(1, nullptr), E_OUTOFMEMORY);
    EXPECT_FALSE(doc.HasEngine());
    Receive("ID1");
    Edit();
    EXPECT_EQ(doc.EngineClient().CreateExmData(*new std::string, "", "", "", "", "", "", "", ""), kExmClientFailure);
    // The save fails without a message on either channel, and the edits stay marked as unsaved.
    EXPECT_FALSE(doc.SaveExample(true));
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_TRUE(host.engineErrors.empty());
    EXPECT_TRUE(doc.IsModified());
}

// The editor started alone makes its own engine by ProgID.
class OwnEngine : public Document {
protected:
    // COM must be initialized before the class object can be registered. The ProgID entry leads to
    // the CLSID, and the registration leads from there to the factory. Multiple use lets one
    // registration serve both rounds of the test.
    void SetUp() override {
        Document::SetUp();
        applet::testing::WriteString(HKEY_CLASSES_ROOT, "PiloExampleEngine.EWExmEngine\\CLSID", "",
                                     "{DCFBD9CD-517E-40FE-9DD3-695B622321A5}");
        made = MakeComObject<FakeEngine>();
        factory = MakeComObject<SingleFactory>();
        ASSERT_EQ(CoRegisterClassObject(CLSID_EWExmEngine, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie),
                  S_OK);
    }
    // Revoking comes first, so that no activation can reach the factory once made is empty. The
    // static pointer must be released here, before COM is uninitialized, because it outlives the
    // fixture.
    void TearDown() override {
        CoRevokeClassObject(cookie);
        made.Reset();
        Document::TearDown();
    }

    // Every object the factory makes is the one double.
    class SingleFactory final : public ComObject<IClassFactory> {
    public:
        // QueryInterface adds the reference that the caller receives, so the double outlives each
        // document's release.
        HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
            if (outer) return CLASS_E_NOAGGREGATION;
            return made->QueryInterface(riid, out);
        }
        HRESULT LockServer(BOOL) override { return S_OK; }
    };

    // Static because the nested factory has no pointer to the fixture.
    static inline ComPtr<FakeEngine> made;
    ComPtr<SingleFactory> factory;
    DWORD cookie = 0;
};

TEST_F(OwnEngine, ProductFromProductTypeAndTerminatedAtTheEnd) {
    // Product type 1 initializes the engine with product 1, and type 2 with product 0. Both rounds
    // share one double, hence the cleared call list.
    for (DWORD productType : {1u, 2u}) {
        made->calls.clear();
        FakeHost host2;
        CPiloExampleEditorDoc own(host2, productType);
        own.NewExample();
        ASSERT_FALSE(made->calls.empty());
        EXPECT_EQ(made->calls[0], productType == 1 ? "InitializeEngine 1" : "InitializeEngine 0");
        EXPECT_TRUE(own.OwnsEngine());
        // Only once.
        own.NewExample();
        EXPECT_EQ(made->calls.size(), 1u);
        // Unlike a handed-over engine, one the document made itself is terminated before it is let
        // go.
        own.ReleaseConnections();
        EXPECT_EQ(made->calls.back(), "TerminateEngine");
        EXPECT_FALSE(own.HasEngine());
    }
}

}  // namespace
}  // namespace mv::examples
