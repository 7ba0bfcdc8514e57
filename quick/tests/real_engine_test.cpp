// The main window translating through the real engine in its own process:
// the automatic translation's timing on an injected clock and the sentences
// arriving through this thread's message queue while the Qt loop runs.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "quick/window/main_window.h"
#include "testsupport/built_programs.h"

namespace mv::quick {
namespace {

class QuickRealEngineTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        com::SetLocalServersRunApart(true);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        window = std::make_unique<MainWindow>(references, nullptr, [this] { return now; });
        window->SetAlert([this](int number, const std::string& text, const std::string&) {
            alerts.push_back(std::to_string(number) + " " + text);
            return 1;
        });
        window->CreateFrame(nullptr);
        window->show();
    }
    void TearDown() override {
        window.reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
        QtTest::TearDown();
    }

    // Serves the Qt loop and this thread's queue until the run is done.
    bool PumpUntilDone() {
        QElapsedTimer timer;
        timer.start();
        while (!window->StopRequested() && timer.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        return window->StopRequested();
    }

    struct : AppReferences {
        void TakeReference() override {}
        void DropReference() override {}
    } references;
    DWORD now = 1000;
    std::vector<std::string> alerts;
    std::unique_ptr<MainWindow> window;
};

TEST_F(QuickRealEngineTest, TypingTranslatesTickCountAfterTheLastKeystroke) {
    QTest::keyClicks(window->SourcePane(), "Hello world.");
    now += 500;
    QTest::keyClicks(window->SourcePane(), " Bye.");  // postpones the run
    const DWORD lastKey = now;
    now = lastKey + 749;
    window->OnIdle();
    EXPECT_FALSE(window->TranslationHeld());
    now = lastKey + 750;
    window->OnIdle();
    ASSERT_TRUE(window->TranslationHeld()) << (alerts.empty() ? "" : alerts.front());
    EXPECT_EQ(2, window->EngineState());
    ASSERT_TRUE(PumpUntilDone());
    window->OnIdle();
    EXPECT_FALSE(window->TranslationHeld());
    EXPECT_EQ(1, window->EngineState());

    const auto& records = window->SentenceRecords();
    ASSERT_EQ(2u, records.size()) << QString::fromStdU16String(window->GetTranslatedText()).toStdString()
                                  << (alerts.empty() ? "" : alerts.front());
    EXPECT_EQ(u"Hello world. Bye.", records[0].source + records[1].source);
    EXPECT_EQ(records[0].translation + records[1].translation, window->GetTranslatedText());
    EXPECT_FALSE(records[0].translation.empty());
    EXPECT_FALSE(records[1].translation.empty());
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    client::testing::SaveScreenshot(window.get(), "quick_translated");

    // The word under a source position names a word of the translation.
    WordHit hit;
    if (window->FindWordAt(hit, window->SourcePane(), 1)) {
        EXPECT_EQ(0u, hit.wordSourceStart);
        EXPECT_FALSE(hit.word.targetText.empty());
    }
}

}  // namespace
}  // namespace mv::quick
