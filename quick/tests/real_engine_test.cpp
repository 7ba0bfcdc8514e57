// The main window translating through the real engine in its own process:
// the automatic translation's timing on an injected clock and the sentences
// arriving through this thread's message queue while the Qt loop runs.

#include <signal.h>

#include <iostream>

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
#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/engine/engine_interface_set.h"
#include "clientbase/engine/persist_stream_registry.h"
#include "clientbase/qt/fonts.h"
#include "platform/com/com_object.h"
#include "quick/window/main_window.h"
#include "quick/window/source_text.h"
#include "quick/window/translation_callbacks.h"
#include "quick/tests/engine_contract.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::quick {
namespace {

// Runs the window in a single-threaded apartment against an engine in another process. The
// engine's calls come in through this thread's message queue, so a test that waits for a
// translation has to pump that queue as well as the Qt loop.
class QuickRealEngineTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The locator and the engine are registered, and local servers set to run apart, before
        // the window is made, since the window sets up its engine from them.
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        com::SetLocalServersRunApart(true);
        // Settings left by an earlier run would change the language pair or the automatic
        // translation, so each test begins without them.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        // The clock reads the fixture's field at each call, so time stands still for the window
        // until a test changes now.
        window = std::make_unique<MainWindow>(references, nullptr, [this] { return now; });
        window->SetAlert([this](int number, const std::string& text, const std::string&) {
            alerts.push_back(std::to_string(number) + " " + text);
            return 1;
        });
        window->CreateFrame(nullptr);
        window->show();
    }
    void TearDown() override {
        // The window holds references to the engine and has to let go of them while COM is still
        // initialized.
        window.reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
        QtTest::TearDown();
    }

    // Serves the Qt loop and this thread's queue until the run is done.
    bool PumpUntilDone() {
        // Limited by a real timer and not by the injected clock, which does not move by itself. A
        // false result means that 60 seconds went by without the run ending. The window still
        // holds the finished run afterwards; the tests call OnIdle to let it complete.
        QElapsedTimer timer;
        timer.start();
        while (!window->StopRequested() && timer.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        return window->StopRequested();
    }

    // The window's references have no effect here, because the fixture alone decides how long it
    // lives.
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
    // The first keys come at 1000 and the last at 1500. The run must not start at 2249 and must
    // start at 2250, which shows that the delay counts from the last key.
    const DWORD lastKey = now;
    now = lastKey + 749;
    window->OnIdle();
    EXPECT_FALSE(window->TranslationHeld());
    now = lastKey + 750;
    window->OnIdle();
    ASSERT_TRUE(window->TranslationHeld()) << (alerts.empty() ? "" : alerts.front());
    EXPECT_EQ(2, window->EngineState());
    ASSERT_TRUE(PumpUntilDone());
    // The end of the run is taken up in idle time: until this call the translation is still held
    // and the engine state is 2.
    window->OnIdle();
    EXPECT_FALSE(window->TranslationHeld());
    EXPECT_EQ(1, window->EngineState());

    const auto& records = window->SentenceRecords();
    ASSERT_EQ(2u, records.size()) << QString::fromStdU16String(window->GetTranslatedText()).toStdString()
                                  << (alerts.empty() ? "" : alerts.front());
    // The sources of the records join up to the whole text, including the space between the
    // sentences, so no character is lost or taken twice.
    EXPECT_EQ(u"Hello world. Bye.", records[0].source + records[1].source);
    EXPECT_EQ(records[0].translation + records[1].translation, window->GetTranslatedText());
    EXPECT_FALSE(records[0].translation.empty());
    EXPECT_FALSE(records[1].translation.empty());
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    client::testing::SaveScreenshot(window.get(), "quick_translated");

    // The word under a source position names a word of the translation.
    WordHit hit;
    // Not finding a word here is accepted, as that depends on what the engine reports. If there is
    // one, position 1 lies inside "Hello", so its word must start at 0.
    if (window->FindWordAt(hit, window->SourcePane(), 1)) {
        EXPECT_EQ(0u, hit.wordSourceStart);
        EXPECT_FALSE(hit.word.targetText.empty());
    }
}

TEST_F(QuickRealEngineTest, ANewRequestSupersedesTheRunningOneQuietly) {
    std::u16string longText;
    // The sentence has 44 characters with its space, so 200 of them make 8800, enough to keep the
    // first run busy when the second request arrives.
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
    // Pumps for a fixed time, because there is no event to wait for when the expected outcome is
    // that nothing happens.
    while (settle.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    const auto& records = window->SentenceRecords();
    // One record with the short text shows that no sentence of the first run was added before or
    // after it.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(u"Bye.", records[0].source);
    EXPECT_EQ(records[0].translation, window->GetTranslatedText());
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(QuickRealEngineTest, AnEngineProcessThatDiesMidRunEndsTheRunWithAnAlert) {
    std::u16string longText;
    // Twice the length used for the superseded run, 17600 characters, so that the engine is still
    // at work when it is killed.
    for (int i = 0; i < 400; ++i) longText += u"The old man read a long book in the garden. ";
    window->SetSourceText(longText);
    window->TranslateNow();
    ASSERT_TRUE(window->TranslationHeld());
    // Taken after the translation has started, so the engine serving this window is among them.
    const std::vector<pid_t> engines = testing::ProgramInstancesOfThisRuntime("TenzoEngine");
    // An engine of an earlier test may still be on its way out: every one goes.
    ASSERT_FALSE(engines.empty());
    for (pid_t engine : engines) ::kill(engine, SIGKILL);
    // The run ends with its alert instead of waiting for a Done that never comes.
    QElapsedTimer timer;
    timer.start();
    // Waits for the run to be given up, not for StopRequested as PumpUntilDone does, because the
    // release of the run is what this test is about.
    while (window->TranslationHeld() && timer.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    EXPECT_FALSE(window->TranslationHeld());
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("304 " + EngineEndedText(), alerts.front());
    // Until the engine is set up again, a request starts nothing and alerts nothing more.
    window->TranslateNow();
    EXPECT_FALSE(window->TranslationHeld());
    EXPECT_EQ(1u, alerts.size());
}

// Characters the engine does not translate come back exactly, in place;
// text without English comes back as it stands.
TEST_F(QuickRealEngineTest, EveryCharacterOutsideEnglishComesBackExactly) {
    // The list mixes accented letters, signs, Hangul and Cyrillic with two characters beyond
    // U+FFFF. Those two take two UTF-16 units each, so a step that cuts or converts by single
    // units would break them.
    const std::u16string foreign[] = {u"caf\u00e9", u"Z\u00fcrich", u"Stra\u00dfe", u"Espa\u00f1a", u"\u00a9",
                                      u"\u20ac", u"\u2014", u"\U0001F600", u"\U00020BB7", u"\ud55c\uad6d\uc5b4",
                                      u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439"};
    window->SetSourceText(u"I drank a caf\u00e9 in Z\u00fcrich. The Stra\u00dfe in Espa\u00f1a is \u00a9 2024. "
                          u"It costs 5 \u20ac \u2014 cheap. I like \U0001F600 and \U00020BB7. "
                          u"He said \ud55c\uad6d\uc5b4 and \u0420\u0443\u0441\u0441\u043a\u0438\u0439 to me. "
                          u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002");
    window->TranslateNow();
    ASSERT_TRUE(PumpUntilDone());
    window->OnIdle();
    const std::u16string translated = window->GetTranslatedText();
    // Looks for each piece anywhere in the result, since the translation may order the words of a
    // sentence differently.
    for (const std::u16string& piece : foreign)
        EXPECT_NE(translated.find(piece), std::u16string::npos) << QString::fromStdU16String(piece).toStdString()
                                                               << " in " << QString::fromStdU16String(translated).toStdString();
    EXPECT_NE(translated.find(u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002"), std::u16string::npos)
        << QString::fromStdU16String(translated).toStdString();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// The returned string is a copy, so it stays valid after the Bstr that received the value has
// freed it.
std::u16string PreferenceOf(IDispatch* preferences, const char16_t* name) {
    Bstr value;
    ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>()->get_Preference(Bstr(name).Get(),
                                                                                 value.ReleaseAndGetAddressOf());
    return std::u16string(BstrView(value.Get()));
}

// Stores the font as the raw bytes of a LogFontA under the name of the language. A negative height
// is the character height in pixels, so -29 is expected back as a pixel size of 29.
void StoreSharedFont(const char* language, const char* face, int height) {
    client::LogFontA font;
    font.lfHeight = height;
    font.lfWeight = 400;
    font.SetFaceName(face);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, client::kFontPreferencesPath, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, language, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&font), sizeof font);
    RegCloseKey(key);
}

TEST_F(QuickRealEngineTest, ThePanesFollowTheEnginesLanguagesInFontAndInputMethod) {
    // Without stored fonts the panes start from the defaults, and the font stored further down is
    // certain to be a change.
    RegDeleteTreeA(HKEY_CURRENT_USER, client::kFontPreferencesPath);
    EXPECT_EQ("English", window->SourceLanguage());
    EXPECT_EQ("Japanese", window->TargetLanguage());
    EXPECT_EQ("English", window->SourcePane()->Language());
    EXPECT_EQ("Japanese", window->TranslationPane()->Language());
    EXPECT_EQ(client::QFontFromLogFont(client::GetSharedFontForLanguage(std::string("Japanese"), true)).family(),
              window->TranslationPane()->font().family());

    // The same languages again keep the fonts unless forced.
    StoreSharedFont("Japanese", "Noto Serif CJK JP", -29);
    window->ApplyLanguageFonts(false);
    // Checks the unforced call first; after the forced one the new font would be in place and the
    // test would prove nothing.
    EXPECT_NE(29, window->TranslationPane()->font().pixelSize());
    window->ApplyLanguageFonts(true);
    EXPECT_EQ(29, window->TranslationPane()->font().pixelSize());
    EXPECT_EQ("Noto Serif CJK JP", window->TranslationPane()->font().family().toStdString());

    // Only the focused pane's input method follows its language.
    QApplication::setActiveWindow(window.get());
    for (MainWindowEditView* pane : {window->SourcePane(), window->TranslationPane()}) {
        pane->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(pane->hasFocus());
        // Sets the attribute to the opposite of what is expected, so the check cannot pass unless
        // ApplyLanguageFonts changes it: the English source pane goes from on to off, the Japanese
        // pane from off to on.
        pane->setAttribute(Qt::WA_InputMethodEnabled, pane->IsSourcePane());
        window->ApplyLanguageFonts(true);
        EXPECT_EQ(!pane->IsSourcePane(), pane->testAttribute(Qt::WA_InputMethodEnabled)) << pane->Language();
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, client::kFontPreferencesPath);
}

TEST_F(QuickRealEngineTest, APairWhoseEngineCannotStartEmptiesTheTranslationPane) {
    HKEY key = nullptr;
    // An entry for a language pair whose engine name belongs to no registered class, so the pair
    // can be chosen but its engine cannot be created.
    const char* entry = "Software\\Merovance\\TenzoMulti\\TranslationEngines\\Unstartable Translation Engine 1.0";
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, entry, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    for (auto [name, value] : {std::pair{"SourceLanguage", "English"}, std::pair{"TranslationLanguage", "Klingon"},
                               std::pair{"TranslationEngine", "Nobody.UnstartableEngine"}}) {
        // The length includes the terminating zero, as registry strings are stored with it.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), std::strlen(value) + 1);
    }
    RegCloseKey(key);

    window->SetSourceText(u"Good morning.");
    window->TranslateNow();
    ASSERT_TRUE(PumpUntilDone());
    window->OnIdle();
    // There has to be a translation first, or the empty pane after the switch would show nothing.
    ASSERT_FALSE(window->GetTranslatedText().empty());

    window->SelectLanguagePair("English to Klingon");
    EXPECT_TRUE(window->engineFailed);
    EXPECT_TRUE(window->GetTranslatedText().empty());
    // The source belongs to the user and must survive the failed switch; only the translation is
    // cleared.
    EXPECT_EQ(u"Good morning.", window->GetSourceText());

    // Back on an engine that starts, the text is translated again.
    window->SelectLanguagePair("English to Japanese");
    EXPECT_FALSE(window->engineFailed);
    // Choosing a working pair marks the text as due but does not finish a run by itself, so the
    // test asks for one.
    EXPECT_TRUE(window->TranslationPending());
    window->TranslateNow();
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_FALSE(window->GetTranslatedText().empty());
    // The entry lies in the machine's part of the registry and would otherwise be offered to the
    // tests that follow.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, entry);
}

TEST_F(QuickRealEngineTest, StoredPreferencesTranslatePlainTextAndTheWatcherFollowsTheStore) {
    // An engine of this process: its preferences are streamed to the registry.
    const client::EngineSpecWrapper spec = window->CurrentSpecification();
    com::SetLocalServersRunApart(false);
    window->SetEngineEtc(spec.GetRemoteTranslationEngine().Get(), nullptr, spec.Object());
    ComPtr<IDispatch> engine = window->CurrentEngine();
    ComPtr<IDispatch> stored = client::EngineInterfaceSet(engine.Get()).GetDefaultPreferences();
    // A second object, separate from the one that is changed and saved, so values found in it can
    // only be defaults or have come from the store.
    ComPtr<IDispatch> fresh = client::EngineInterfaceSet(engine.Get()).GetDefaultPreferences();
    ComPtr<IDispatch>(stored).As<ITranslationPreferences2>()->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get());
    client::MVPrefsFile_TranslationEnginePrefs shared;
    client::SavePersistStreamToRegistry(stored.Get(), shared, spec.FullNameA().c_str());
    // Another program stored HTML on; read here, the preferences stay plain text.
    window->ReadStoredConfiguration(false, spec, fresh.Get());
    // The stored HTML value is "1", so a "0" here shows that reading overrides it and does not
    // merely copy the store.
    EXPECT_EQ(u"0", PreferenceOf(fresh.Get(), u"HTML"));
    EXPECT_EQ(u"0", PreferenceOf(fresh.Get(), u"SGML"));

    // Storing makes the text due for a new translation.
    window->SetSourceText(u"Good night.");
    window->TranslateNow();
    // Checked so that the pending state seen after saving must come from the saving itself.
    EXPECT_FALSE(window->TranslationPending());
    ComPtr<IDispatch>(stored).As<ITranslationPreferences2>()->put_Preference(Bstr(u"SGML").Get(), Bstr(u"1").Get());
    window->SaveEngineConfigurationTo(true, spec, stored.Get());
    EXPECT_TRUE(window->TranslationPending());
    // Saving puts SGML back to "0" in the object that was passed in, not just in what is written
    // to the store.
    EXPECT_EQ(u"0", PreferenceOf(stored.Get(), u"SGML"));

    // The shared store is watched only while the window uses it: keeping the configuration locally
    // ends the watch, and going back starts it again.
    EXPECT_TRUE(window->EngineOptionsWatched());
    window->SetStoreEngineConfigurationLocally(true);
    EXPECT_FALSE(window->EngineOptionsWatched());
    window->SetStoreEngineConfigurationLocally(false);
    EXPECT_TRUE(window->EngineOptionsWatched());
    // The window goes before the tree is deleted, because it is still watching the store at this
    // point.
    window.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, client::kTranslationEnginePreferencesPath);
}

// The contract the window's engine double keeps, played against the engine.
TEST_F(QuickRealEngineTest, TheEngineKeepsTheContractOfTheDouble) {
    ComPtr<IDispatch> engine = window->CurrentEngine();
    ASSERT_TRUE(engine);
    // All cases run one after the other on the same engine, so a terminated run also has to leave
    // the engine fit for the next one.
    for (const contract::ContractCase& c : contract::ContractCases()) {
        contract::CheckContract(c, contract::PlayContractCase(engine.Get(), c));
    }
}

// Highlighting and alternate words over a translation of the real engine.
TEST_F(QuickRealEngineTest, TheRealTranslationIsHighlightedAndItsWordsHaveAlternates) {
    window->SetSourceText(u"The old man read a good book. He liked the story.");
    window->TranslateNow();
    ASSERT_TRUE(PumpUntilDone());
    window->OnIdle();
    ASSERT_FALSE(window->SentenceRecords().empty());
    const int length = static_cast<int>(window->GetSourceText().size());
    bool highlighted = false;
    bool chosen = false;
    // Tries each position of the source until one word has been replaced, because which words can
    // be matched or have alternates depends on the engine.
    for (int at = 0; at < length && !chosen; ++at) {
        WordHit hit;
        if (!window->FindWordAt(hit, window->SourcePane(), at)) continue;
        // An empty selection only moves the caret; that is enough to mark the matching word in the
        // other pane and to choose the word whose alternates are offered.
        window->SourcePane()->SelectRange(at, at);
        const auto [start, end] = window->TranslationPane()->WordMarker();
        ASSERT_LT(start, end) << at;
        // The record keeps the text as the engine wrote it, while the pane has its own form of it,
        // so the expected word is converted before comparing.
        EXPECT_EQ(window->TranslationPane()->GetTextRange(start, end), PaneForm(hit.word.targetText));
        highlighted = true;
        const std::vector<std::u16string> texts = window->GetAlternateWords();
        for (std::size_t k = 0; k < texts.size(); ++k) {
            // The current word and empty entries are passed over, since choosing them could not
            // show a change.
            if (texts[k] == hit.word.targetText || texts[k].empty()) continue;
            // The commands for the alternates are numbered from 5300 in the order of the list, so
            // the third one, k = 2, is 5302.
            window->OnCommand(5300 + static_cast<int>(k));
            std::u16string joined;
            // The choice has to reach the sentence records as well as the pane; if just one of
            // them changed, the joined records would no longer match the text shown.
            for (const TranslatedSentence& record : window->SentenceRecords()) joined += record.translation;
            EXPECT_EQ(window->GetTranslatedText(), PaneForm(joined));
            EXPECT_NE(window->GetTranslatedText().find(texts[k]), std::u16string::npos);
            chosen = true;
            break;
        }
    }
    EXPECT_TRUE(highlighted);
    // Printed and not failed: whether a word has a second alternate is up to the engine, while
    // highlighting has to work in any case.
    if (!chosen) std::cout << "no word of the real translation had another alternate\n";
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace
}  // namespace mv::quick
