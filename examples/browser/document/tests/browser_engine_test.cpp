// The document against the real example engine on the sample examples,
// served in its own process and in this one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/browser_document.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using namespace std::chrono_literals;
using applet::testing::WriteString;

// Records the threads of the view's calls; can stop the search at its first hit.
class SearchWatcher final : public SearchProgressView, public BrowserDocumentObserver {
public:
    explicit SearchWatcher(CPiloExampleBrowserDoc& document) : document_(document) {}
    LONG OnPreSearch(LONG) override {
        threads.push_back(std::this_thread::get_id());
        return 1;
    }
    void OnNotifyCount(LONG) override { threads.push_back(std::this_thread::get_id()); }
    void OnSearchDone(LONG finishType) override {
        threads.push_back(std::this_thread::get_id());
        finish = finishType;
    }
    void OnDocumentHint(const BrowserNotification& n) override {
        threads.push_back(std::this_thread::get_id());
        // Stops from inside the hint, while the search is still running. Once StopSearch has
        // answered true it is not called again.
        if (n.hint == BrowserHint::kSearchHitAdded && stopAtFirstHit && !stopped) stopped = document_.StopSearch();
    }
    // Search calls reach this thread through its message queue, so the wait has to dispatch
    // messages; a plain sleep would hold them back. It answers false when the limit passes first.
    // Because finish is not set back, a watcher serves one search.
    bool PumpUntilDone(std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (finish < 0 && std::chrono::steady_clock::now() < deadline) {
            MSG message;
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            else
                std::this_thread::sleep_for(1ms);
        }
        return finish >= 0;
    }

    std::vector<std::thread::id> threads;
    // Negative means not finished. PumpUntilDone relies on that, so finish types have to be 0 or
    // more.
    LONG finish = -1;
    bool stopAtFirstHit = false;
    bool stopped = false;

private:
    CPiloExampleBrowserDoc& document_;
};

// The parameter decides whether the engine runs in its own process (true) or in this one (false).
class BrowserEngineTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The engine's server has to be registered before COM can create it for the document.
        ASSERT_EQ(mv::testing::RunProgram({mv::testing::BuiltFile("PiloExampleEngine"), "/RegServer"}), 0);
        // The user path root is the test's own temporary directory, so each test starts with fresh
        // user files.
        WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root_.path().string() + "/");
        WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
        const char* key = "SOFTWARE\\Merovance\\PiloExampleBrowser";
        WriteString(HKEY_LOCAL_MACHINE, key, "UserDictName", "PiloUserExamples.txt");
        WriteString(HKEY_LOCAL_MACHINE, key, "UserMemoName", "PiloExampleMemos.txt");
        WriteString(HKEY_LOCAL_MACHINE, key, "SysDictName", "PiloExamples.txt");
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // Set before the document exists, because it governs how the engine the document then
        // creates is served.
        com::SetLocalServersRunApart(GetParam());
        document_.emplace();
        document_->Initialize(0);
    }
    void TearDown() override {
        // The document has to let go of the engine while COM is still initialised on this thread.
        document_->Close();
        document_.reset();
        CoUninitialize();
    }

    applet::testing::RecordingReporter reporter_;
    mv::testing::TempDir root_;
    std::optional<CPiloExampleBrowserDoc> document_;
};

TEST_P(BrowserEngineTest, SearchHitsComeOnePerLocationOnTheMainThread) {
    SearchWatcher watcher(*document_);
    document_->SetSearchView(&watcher);
    document_->Subscribe(&watcher);
    ASSERT_TRUE(document_->StartSearch("打ち合わせ", "", false, true, false, false));
    ASSERT_TRUE(watcher.PumpUntilDone());
    EXPECT_EQ(watcher.finish, kEWExmNormalFinish);
    ASSERT_EQ(document_->SearchHits().size(), 3u);
    // Three hits with one id: the example is filed in three places, and each place counts as a
    // hit.
    for (const auto& hit : document_->SearchHits()) EXPECT_EQ(hit->id, "S0002");
    EXPECT_FALSE(document_->IsSearching());
    // Has to hold for an engine in another process as well, since the view and the observers are
    // called without locks.
    for (std::thread::id thread : watcher.threads) EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_TRUE(reporter_.messages.empty());
}

TEST_P(BrowserEngineTest, StopSearchEndsWithTheUsersCancelAndKeepsTheHits) {
    SearchWatcher watcher(*document_);
    watcher.stopAtFirstHit = true;
    document_->SetSearchView(&watcher);
    document_->Subscribe(&watcher);
    ASSERT_TRUE(document_->StartSearch("", "", true, true, true, false));
    ASSERT_TRUE(watcher.PumpUntilDone());
    EXPECT_TRUE(watcher.stopped);
    EXPECT_EQ(watcher.finish, kEWExmUserCancel);
    // The stop came during the first hit, so at least that one has to remain. More may have
    // arrived before the search ended, hence no exact count.
    EXPECT_GE(document_->SearchHits().size(), 1u);
}

TEST_P(BrowserEngineTest, TheMemoListTitlesFollowTheTabType) {
    // Memos on the important-words example and on one of a normal tab.
    std::string titleJ, titleE, textJ, textE, memo, newId;
    LONG type = 0;
    CEWExmEngineHelper& engine = document_->EngineClient();
    // UpdateExmData takes the whole example, so the texts are read first and passed back
    // unchanged, with just the memo new. Both updates come before BuildMemoList, which has to find
    // the memos.
    ASSERT_EQ(engine.GetExmData("S0006", titleJ, titleE, textJ, textE, memo, type), 0);
    ASSERT_EQ(engine.UpdateExmData("S0006", "重要語", "仕事", "期限", titleJ, titleE, textJ, textE, "覚え", newId), 0);
    ASSERT_EQ(engine.GetExmData("S0007", titleJ, titleE, textJ, textE, memo, type), 0);
    ASSERT_EQ(engine.UpdateExmData("S0007", "表現別", "謝罪", "遅延", titleJ, titleE, textJ, textE, "覚え", newId), 0);
    std::vector<ExampleTreeItem*> tabs;
    ASSERT_EQ(document_->LoadTabs(tabs), 6u);
    document_->BuildMemoList(tabs);
    bool english = false, japanese = false;
    for (const CBookmarkObject& entry : document_->MemoList()) {
        if (entry.Tab() == "重要語") {
            EXPECT_EQ(entry.Title(), "Deadline");
            english = true;
        } else if (entry.ID() == "S0007") {
            EXPECT_EQ(entry.Title(), "遅延のお詫び");
            japanese = true;
        }
    }
    // Without the two flags the test would pass on an empty list, as the loop would then compare
    // nothing.
    EXPECT_TRUE(english && japanese) << document_->MemoList().size();
    EXPECT_EQ(document_->MemoCount(), document_->MemoList().size());
}

// Bool() gives false and true, so each test above runs once per way of serving the engine.
INSTANTIATE_TEST_SUITE_P(ServedApartOrHere, BrowserEngineTest, ::testing::Bool());

}  // namespace
}  // namespace mv::examples
