// The bar with the real helper and the add-in line's engine in its own
// process: a whole-text run of two sentences, its callbacks served on the
// bar's thread through its message loop.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browserbar/tests/road_doubles.h"
#include "helper/client/dictionary_selection.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "testsupport/built_programs.h"

namespace mv::browserbar {
namespace {

using namespace testing;

class BarProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEngine", {"/RegServer"}));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTenzoEngineLocator.so")}));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTenzoHelper.so")}));
        com::SetLocalServersRunApart(true);
        serverRegistration = std::make_unique<RegisteredObject>(
            "TenzoInfoStore.IEInfoServer", "{7B2E0C53-2B7D-4E8F-9C3A-5D4B6E7F8A91}", server.As<IUnknown>().Get());
        bar = MakeComObject<TranslationBar>(view, host, u"Software\\Merovance\\TenzoIEAddin\\HBar");
        view.bar = bar.Get();
    }
    void TearDown() override {
        if (bar) bar->Stop();
        bar.Reset();
        serverRegistration.reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    // Serves this thread's messages until the page has been told the run ended.
    bool PumpUntilDone(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (!view.functions.empty() && view.functions.back() == u"InvisibleStop") return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return false;
    }

    FakeView view;
    FakeHost host;
    ComPtr<FakeInfoServer> server = MakeComObject<FakeInfoServer>();
    std::unique_ptr<RegisteredObject> serverRegistration;
    ComPtr<TranslationBar> bar;
};

TEST_F(BarProcessTest, TwoSentencesBecomeTwoRows) {
    bar->SetLayout(kSideBySide);
    bar->SetPendingText(u"I have a book. The dog runs fast.");
    bar->TranslateWholeText();
    ASSERT_TRUE(bar->Session());
    ASSERT_TRUE(PumpUntilDone(std::chrono::seconds(60))) << ToNarrow(view.result, CP_UTF8);

    const auto& records = bar->Session()->Records();
    ASSERT_EQ(2u, records.size()) << ToNarrow(view.result, CP_UTF8);
    const ComPtr<DomElement> page = ParsePage(view.result);
    std::vector<DomElement*> all;
    page->Descendants(all);
    std::vector<std::u16string> sources, targets;
    for (DomElement* element : all) {
        if (element->tag != u"DIV" || !element->parent) continue;
        if (element->parent->id == u"E") sources.push_back(element->text);
        if (element->parent->id == u"J") targets.push_back(element->text);
    }
    // The engine hands the space between them to the second sentence.
    EXPECT_EQ((std::vector<std::u16string>{u"I have a book.", u" The dog runs fast."}), sources)
        << ToNarrow(view.result, CP_UTF8);
    ASSERT_EQ(2u, targets.size());
    for (const std::u16string& target : targets) EXPECT_FALSE(target.empty());
    EXPECT_EQ(0u, view.result.find(u"<table cols=3>"));
    EXPECT_TRUE(view.boxEnabled);
    EXPECT_FALSE(view.stopVisible);

    // The progress line and the end reached the page on this thread.
    ASSERT_FALSE(view.threads.empty());
    for (const std::thread::id& thread : view.threads) EXPECT_EQ(std::this_thread::get_id(), thread);
    // So did every engine callback: source reads, sentences, progress and the end.
    EXPECT_EQ(0u, bar->Session()->CallsOffItsThread());

    // The merged list kept its empty end.
    ComPtr<ITranslationEngine3> engine;
    ASSERT_TRUE(bar->CurrentEngine());
    ASSERT_EQ(S_OK, bar->CurrentEngine()->QueryInterface(IID_ITranslationEngine3, engine.ReleaseAndGetVoidAddressOf()));
    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, engine->get_Preferences(object.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationPreferences2> preferences;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_ITranslationPreferences2, preferences.ReleaseAndGetVoidAddressOf()));
    EXPECT_NO_THROW(helper::ReadDictionaryList(preferences.Get()));
}

}  // namespace
}  // namespace mv::browserbar
