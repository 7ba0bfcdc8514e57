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
#include "clientbase/engine/engine_interface_set.h"
#include "platform/com/com_object.h"
#include "quick/window/main_window.h"
#include "quick/window/translation_callbacks.h"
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

TEST_F(QuickRealEngineTest, ANewRequestSupersedesTheRunningOneQuietly) {
    std::u16string longText;
    for (int i = 0; i < 200; ++i) longText += u"The old man read a long book in the garden. ";
    window->SetSourceText(longText);
    window->TranslateNow();
    ASSERT_TRUE(window->TranslationHeld());
    window->SetSourceText(u"Bye.");
    window->TranslateNow();
    ASSERT_TRUE(PumpUntilDone());
    window->OnIdle();
    // Late calls of the first run may still come in; they change nothing.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    const auto& records = window->SentenceRecords();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(u"Bye.", records[0].source);
    EXPECT_EQ(records[0].translation, window->GetTranslatedText());
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// What the engine does with a run, as the scripted engine of the window's
// tests assumes it: it reads until it gets the empty text, writes sentences
// that consume the source in order, and ends with one Done; a terminated run
// reports its cancellation with severity 2, code 7.
struct RunLog : TranslationCallbackOwner {
    void AppendTranslatedSentence(std::vector<DictSourceInfo>, std::uint32_t consumed,
                                  const std::u16string& output) override {
        EXPECT_EQ(0, dones) << "a write after Done";
        consumedTotal += consumed;
        outputs.push_back(output);
    }
    void RequestStop() override { ++dones; }
    void TranslationWriteFailed() override { ++writeFailures; }
    std::size_t consumedTotal = 0;
    std::vector<std::u16string> outputs;
    int dones = 0;
    int writeFailures = 0;
};

class ErrorLog final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    HRESULT LogError(LONG severity, LONG code, VARIANT, VARIANT, VARIANT, VARIANT, BSTR) override {
        reports.emplace_back(severity, code);
        return S_OK;
    }
    std::vector<std::pair<LONG, LONG>> reports;
};

TEST_F(QuickRealEngineTest, TheEnginesContractAsTheScriptedEngineAssumesIt) {
    ComPtr<IDispatch> engine = window->CurrentEngine();
    ASSERT_TRUE(engine);
    client::EngineInterfaceSet engines(engine.Get());
    struct Case {
        std::u16string text;
        bool terminate;
    };
    std::u16string longText;
    for (int i = 0; i < 200; ++i) longText += u"The old man read a long book in the garden. ";
    for (const Case& c : {Case{u"One sentence. And another.\r\nA third", false}, Case{longText, true}}) {
        SCOPED_TRACE(c.terminate);
        RunLog log;
        ComPtr<ErrorLog> errors = MakeComObject<ErrorLog>();
        engines.SetErrorInterface(static_cast<IDispatch*>(static_cast<atl::DispatchImpl<ITranslationError>*>(errors.Get())));
        ComPtr<MyComboSourceSinkProgressGuy> callbacks = MakeComObject<MyComboSourceSinkProgressGuy>(&log);
        callbacks->SetText(c.text);
        ComPtr<IDispatch> all = callbacks.As<IDispatch>();
        ComPtr<IDispatch> run = engines.StartTranslation(all.Get(), all.Get(), all.Get(), nullptr);
        ASSERT_TRUE(run);
        if (c.terminate) {
            EXPECT_EQ(S_OK, run.As<IBackgroundTranslation2>()->Terminate());
        }
        QElapsedTimer timer;
        timer.start();
        while (log.dones == 0 && timer.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        EXPECT_EQ(1, log.dones);
        EXPECT_EQ(0, log.writeFailures);
        if (c.terminate) {
            EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{2, 7}}), errors->reports);
            EXPECT_LT(log.consumedTotal, c.text.size());
        } else {
            EXPECT_TRUE(errors->reports.empty());
            EXPECT_EQ(c.text.size(), log.consumedTotal);
            EXPECT_EQ(3u, log.outputs.size());
        }
        callbacks->SetOwner(nullptr);
    }
}

}  // namespace
}  // namespace mv::quick
