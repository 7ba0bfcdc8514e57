// The main window's word commands against the scripted engine: the
// correspondence highlighting of both panes, the alternate-words submenu and
// its choice, the dictionary viewer and user-dictionary commands, and the
// clipboard observer.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/window_utilities.h"
#include "interfaces/dictviewer_dispatch.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/suite_components_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/registry_access.h"
#include "platform/win32/registry.h"
#include "quick/tests/scripted_engine.h"
#include "quick/window/main_window.h"

namespace mv::quick {
namespace {

using Alerts = std::vector<std::pair<int, std::string>>;

// Pane text "Hi there.\nBye now. More": two sentences translated, the third not yet.
constexpr char16_t kSource[] = u"Hi there.\nBye now. More";

// Call log kept outside ViewerDouble, because COM creates the viewer through a class factory and
// the test never holds a pointer to it. SetUp resets it, so each test starts from an empty list.
struct Viewer {
    std::vector<std::string> calls;
    int made = 0;
} g_viewer;

// Stands in for the dictionary viewer once Register has tied its ProgID to this class. Command and
// GetHwnd append one line each to g_viewer.calls, so a test can compare the calls together with
// their order.
class ViewerDouble final : public atl::DispatchObject<atl::DispatchImpl<ITenzoDictViewer>> {
public:
    ViewerDouble() { ++g_viewer.made; }
    HRESULT Command(LONG command, BSTR text, BSTR pair) override {
        g_viewer.calls.push_back("Command " + std::to_string(command) + " " +
                                 QString::fromStdU16String(std::u16string(BstrView(text))).toStdString() + " / " +
                                 QString::fromStdU16String(std::u16string(BstrView(pair))).toStdString());
        return S_OK;
    }
    // Logged without its value: the Ctrl+L test expects this call directly after Command.
    HRESULT GetHwnd(LONG* window) override {
        g_viewer.calls.push_back("GetHwnd");
        *window = 4711;
        return S_OK;
    }
    // Leaves no line in the log, so the expected lists hold only Command and GetHwnd whenever the
    // window lets the viewer go.
    HRESULT Quit(LONG* result) override {
        *result = 0;
        return S_OK;
    }
};

// Converts UTF-16 to UTF-8, which lets the logs be compared with ordinary string literals,
// Japanese ones included.
std::string Narrow(BSTR text) { return QString::fromStdU16String(std::u16string(BstrView(text))).toStdString(); }

// Keeps what the window puts into a new entry.
class EntryDouble final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry>> {
public:
    // One "name=text" line for each accepted put, in call order; a test that runs two commands has
    // to clear it in between.
    std::vector<std::string> puts;

    // Slots answering E_NOTIMPL leave no trace in puts. If the window starts to use one of them,
    // give it a Put line here and extend the expected lists in the tests.
    HRESULT Clone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_SourcePartOfSpeech(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_SourcePartOfSpeech(BSTR pos) override { return Put("SourcePartOfSpeech", pos); }
    HRESULT get_SourceSubPartOfSpeech(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_SourceSubPartOfSpeech(BSTR) override { return E_NOTIMPL; }
    HRESULT get_SourceInflection(BSTR, BSTR*) override { return E_NOTIMPL; }
    // The inflection name goes into the logged key, as in
    // "SourceInflection(MatchAllInflectionNames)=Bye", so a wrong name fails the comparison as
    // surely as a wrong text.
    HRESULT put_SourceInflection(BSTR name, BSTR text) override { return Put("SourceInflection(" + Narrow(name) + ")", text); }
    HRESULT get_SourceInflectionPattern(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_SourceInflectionPattern(BSTR) override { return E_NOTIMPL; }
    HRESULT get_SourceGender(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_SourceGender(BSTR) override { return E_NOTIMPL; }
    HRESULT get_SourceDialect(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_SourceDialect(BSTR) override { return E_NOTIMPL; }
    HRESULT get_TranslationPartOfSpeech(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TranslationPartOfSpeech(BSTR pos) override { return Put("TranslationPartOfSpeech", pos); }
    HRESULT get_TranslationSubPartOfSpeech(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TranslationSubPartOfSpeech(BSTR) override { return E_NOTIMPL; }
    HRESULT get_TranslationInflection(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TranslationInflection(BSTR name, BSTR text) override {
        return Put("TranslationInflection(" + Narrow(name) + ")", text);
    }
    HRESULT get_TranslationInflectionPattern(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TranslationInflectionPattern(BSTR) override { return E_NOTIMPL; }
    HRESULT get_TranslationGender(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TranslationGender(BSTR) override { return E_NOTIMPL; }
    HRESULT get_TranslationDialect(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TranslationDialect(BSTR) override { return E_NOTIMPL; }
    HRESULT get_SemanticSlot(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_SemanticSlot(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_MiscelaneousAttribute(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT put_MiscelaneousAttribute(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT get_PreferredPOS(LONG*) override { return E_NOTIMPL; }
    HRESULT put_PreferredPOS(LONG) override { return E_NOTIMPL; }

private:
    HRESULT Put(const std::string& what, BSTR text) {
        puts.push_back(what + "=" + Narrow(text));
        return S_OK;
    }
};

// Plays the engine's user-dictionary editing object. Only NewEntry works, and it hands out the
// same EntryDouble on each call, which is how the test can read what the window wrote into its
// "new" entry.
class BrowsingDouble final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsing_UDEditing>> {
public:
    ComPtr<EntryDouble> entry = MakeComObject<EntryDouble>();

    HRESULT get_TranslationPreferencesObject(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_DictionaryBrowsingSchema(IDispatch**) override { return E_NOTIMPL; }
    HRESULT CreateNewUserDictionary(BSTR) override { return E_NOTIMPL; }
    HRESULT NewEntry(IDispatch** created) override {
        // The cast picks the base class through which IDispatch is reached. CopyTo gives the
        // caller a reference of its own while the entry member keeps another, so puts can still be
        // read after the window has released the entry.
        return ComPtr<IDispatch>(static_cast<atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry>*>(entry.Get()))
            .CopyTo(created);
    }
    HRESULT ValidateEntry(IDispatch*, IDispatch*) override { return E_NOTIMPL; }
    HRESULT UpdateEntry(BSTR, IDispatch*, IDispatch*, IDispatch*) override { return E_NOTIMPL; }
};

// Global for the same reason as g_viewer: the browser is created from its ProgID. SetUp does not
// clear this one, so a test that reads it clears it first.
std::vector<std::string> g_browser;

// The dictionary browser: only the slots the window uses answer.
class BrowserDouble final
    : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowser>, atl::DispatchImpl<IDictionaryBrowser2>> {
public:
    HRESULT Display() override { return Log("Display"); }
    // The slots from here on that merely return S_OK succeed without logging, so calls to them
    // never disturb a comparison with g_browser.
    HRESULT Reserved8() override { return S_OK; }
    HRESULT SetTranslationEngine(IDispatch*) override { return S_OK; }
    HRESULT Reserved10() override { return S_OK; }
    HRESULT SetApplicationName(BSTR) override { return S_OK; }
    HRESULT Reserved7() override { return S_OK; }
    HRESULT SetEngine(IDispatch*) override { return S_OK; }
    HRESULT Reserved9() override { return S_OK; }
    HRESULT Reserved11() override { return S_OK; }
    HRESULT Reserved12() override { return S_OK; }
    HRESULT Show() override { return Log("Show"); }
    // Answers 0 even after Show or Display, so the double keeps no window state between calls.
    HRESULT IsWindowShown(LONG* shown) override {
        *shown = 0;
        return S_OK;
    }
    HRESULT ShowWindow(LONG) override { return S_OK; }
    HRESULT Reserved16() override { return S_OK; }
    HRESULT Reserved17() override { return S_OK; }
    HRESULT Reserved18() override { return S_OK; }
    HRESULT SetOwnerWindow(LONG) override { return S_OK; }
    HRESULT Reserved20() override { return S_OK; }
    HRESULT Reserved21() override { return S_OK; }
    HRESULT Reserved22() override { return S_OK; }
    HRESULT Reserved23() override { return S_OK; }
    HRESULT Reserved24() override { return S_OK; }
    HRESULT Reserved25() override { return S_OK; }
    HRESULT Reserved26() override { return S_OK; }
    HRESULT Reserved27() override { return S_OK; }
    HRESULT Reserved28() override { return S_OK; }
    HRESULT Reserved29() override { return S_OK; }
    HRESULT Reserved30() override { return S_OK; }
    HRESULT Reserved31() override { return S_OK; }
    HRESULT Reserved32() override { return S_OK; }
    HRESULT Reserved33() override { return S_OK; }
    HRESULT Reserved34() override { return S_OK; }
    HRESULT Reserved35() override { return S_OK; }
    HRESULT Reserved36() override { return S_OK; }
    HRESULT SetPreferenceLocation(BSTR, BSTR, BSTR) override { return S_OK; }
    HRESULT Reserved38() override { return S_OK; }
    // The entry is logged only as "entry" or "null", since its address differs from run to run. An
    // empty source name leaves two spaces in a row, as in "entry  second.MVU".
    HRESULT EditUserDictionaryEntry(IDispatch* entry, BSTR source, BSTR user) override {
        return Log(std::string("EditUserDictionaryEntry ") + (entry ? "entry " : "null ") + Narrow(source) + " " +
                   Narrow(user));
    }

private:
    static HRESULT Log(const std::string& call) {
        g_browser.push_back(call);
        return S_OK;
    }
};

// The selection watcher of the foreground program.
class PickwellDouble final : public atl::DispatchObject<atl::DispatchImpl<ISelectionWatcher>> {
public:
    // Detach passes ownership of the string to the caller, as COM expects of an out parameter;
    // otherwise the temporary would free it at the end of the statement.
    HRESULT GetSelectedText(BSTR* text) override {
        *text = Bstr(u"Picked text.").Detach();
        return S_OK;
    }
};

// Each test gets a real MainWindow connected to scripted engine objects that share the script
// member. A test usually calls Translate to fill both panes, sets a caret or selection with
// Select, runs a command, and then checks the panes, the script or one of the global logs.
class QuickCommandsTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Removes stored settings, so options written by one test, such as the clipboard source,
        // do not reach the next.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        // The language is process-wide and one test switches it to Japanese, so it is set again
        // before the window builds its texts.
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        g_viewer = {};
        MakeWindow(u"Japanese");
    }
    // The order matters: the window drops its COM references first, then the class objects are
    // revoked, and only then is COM closed for this thread.
    void TearDown() override {
        window.reset();
        for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
        // A fixed list: a test that registers a further ProgID must add it here, or its key stays
        // behind in the registry.
        for (const char* progId : {"TenzoDictViewer.Application", "TZPickwell.Application", "Test.QuickBrowser"}) {
            RegDeleteTreeA(HKEY_CLASSES_ROOT, progId);
        }
        CoUninitialize();
        QtTest::TearDown();
    }

    // Builds a window for the given target language and browser ProgID, both of which reach it
    // through the scripted specification. Tests call it again when they need other values; the
    // script and the recorded alerts carry over.
    void MakeWindow(const std::u16string& target, const std::u16string& browser = u"") {
        // Without this the old window would live until the assignment below, after the new one had
        // already been constructed.
        window.reset();
        window = std::make_unique<MainWindow>(references, nullptr, [] { return DWORD{1000}; });
        // Alerts are recorded and answered with 1 at once, so no message box can hold up a test.
        // Only the number and the first string are kept.
        window->SetAlert([this](int number, const std::string& text, const std::string&) {
            alerts.emplace_back(number, text);
            return 1;
        });
        window->CreateFrame(nullptr);
        window->resolutionDisabled = true;
        preferences = MakeScriptedPreferences(script);
        window->SetEngineObjects(MakeScriptedEngine(script).Get(), preferences.Get(),
                                 MakeScriptedSpecification(target, browser).Get());
        window->show();
        // Keyboard focus and shortcuts such as Ctrl+L need an active window.
        QApplication::setActiveWindow(window.get());
    }

    // Translates kSource: "やあ、そこ。" with a line break, then "さよなら。".
    void Translate() {
        // An ASSERT that fails in this helper leaves only the helper; the calling test goes on and
        // will fail on its own expectations.
        window->SetSourceText(kSource);
        window->TranslateNow();
        // Plays the engine's part: the source stream is read to its end before sentences are
        // written to the sink.
        ReadAll(script.source.Get());
        // Spans are start and length within the sentence: {3, 5} is "there" and {3, 2} is "そこ".
        // The 11 is the source length with CR LF counted as two, 9 + 2, although the pane shows
        // the break as one character.
        ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {Entry({{0, 2}}, {{0, 2}}), Entry({{3, 5}}, {{3, 2}})}, 11,
                                      u"やあ、そこ。\r\n"));
        // Positions start again at 0 for each sentence, so {0, 3} is "Bye", which stands at 10 in
        // the pane. The 8 is the length of "Bye now.", and the last argument of Entry is the id of
        // the dictionary the word came from.
        ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {Entry({{0, 3}}, {{0, 4}}, 1)}, 8, u"さよなら。"));
        // "More" has no sentence record, which gives the tests a place in the source that belongs
        // to no sentence.
        ASSERT_EQ(2u, window->SentenceRecords().size());
    }

    // Equal anchor and position set a plain caret. The focus moves first, so the pane being
    // selected in is also the one the user would be working in.
    void Select(MainWindowEditView* pane, int anchor, int position) {
        pane->setFocus();
        pane->SelectRange(anchor, position);
    }

    // Makes activation by ProgID end in the double T: the registry maps the ProgID to the CLSID,
    // and the class object registered in this process serves that CLSID, so no server entry is
    // needed. The cookie is kept for TearDown to revoke.
    template <class T>
    void Register(const std::u16string& progId, const GUID& clsid) {
        ASSERT_EQ(ERROR_SUCCESS,
                  com::WriteRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CLSID", u"", FormatGuidW(clsid)));
        DWORD cookie = 0;
        // REGCLS_MULTIPLEUSE lets one registration serve repeated activations within a test.
        ASSERT_EQ(S_OK, CoRegisterClassObject(clsid, atl::ClassFactory<T>::Create().Get(), CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie));
        cookies.push_back(cookie);
    }

    // The actions of a menu by command, with their state.
    static QAction* Find(QMenu* menu, int command) {
        // Searches the top level only and returns null when the command is absent, which the
        // context-menu tests use to prove that an item was removed.
        for (QAction* action : menu->actions()) {
            if (client::CommandId(action) == command) return action;
        }
        return nullptr;
    }
    // Returns the first submenu of whatever title, so a null result means the menu has no submenu
    // at all.
    static QMenu* Alternates(QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu()) return action->menu();
        }
        return nullptr;
    }

    // The window needs something to report its references to; nothing here depends on the count.
    // Declared before window, so it outlives it.
    struct : AppReferences {
        void TakeReference() override {}
        void DropReference() override {}
    } references;
    // Shared by the engine and preference objects and by the test: changes made after the window
    // exists are seen at the next call, and what the window asks for or stores is read back from
    // here.
    EngineScript script;
    ComPtr<IDispatch> preferences;
    Alerts alerts;
    std::unique_ptr<MainWindow> window;
    std::vector<DWORD> cookies;
};

// ---------------------------------------------------------------- highlighting

TEST_F(QuickCommandsTest, HighlightCases) {
    Translate();
    using Range = std::pair<int, int>;
    // Ranges are begin and end positions in the pane, not start and length: "there" is {3, 8}. The
    // expectations cover both panes for a selection made in the source.
    struct Case {
        const char* what;
        int anchor, position;
        Range sourceSentence, sourceWord, translationSentence, translationWord;
    };
    // An empty marker reads as {0, 0}.
    const Range none{0, 0};
    const Case cases[] = {
        // The sentence's CR LF counts once in the panes: 10 and 7 characters.
        {"caret inside a word", 1, 1, {0, 10}, {0, 2}, {0, 7}, {0, 2}},
        {"caret between words", 2, 2, {0, 10}, none, {0, 7}, none},
        {"caret outside every sentence", 21, 21, none, none, none, none},
        {"across sentences", 4, 12, {0, 18}, none, {0, 12}, none},
        {"leading blanks", 2, 5, {0, 10}, {3, 8}, {0, 7}, {3, 5}},
        {"the word of the second sentence", 12, 12, {10, 18}, {10, 13}, {7, 12}, {7, 11}},
    };
    // All cases run in one window, so each also proves that the markers of the case before are
    // replaced: "caret between words" has to remove the word {0, 2} but keep the sentence.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(window->SourcePane(), c.anchor, c.position);
        EXPECT_EQ(window->SourcePane()->SentenceMarker(), c.sourceSentence);
        EXPECT_EQ(window->SourcePane()->WordMarker(), c.sourceWord);
        EXPECT_EQ(window->TranslationPane()->SentenceMarker(), c.translationSentence);
        EXPECT_EQ(window->TranslationPane()->WordMarker(), c.translationWord);
    }
    // From the translation pane the source is marked the same way.
    Select(window->TranslationPane(), 8, 8);
    // Position 8 lies in "さよなら", 7 to 11 in the translation, which belongs to "Bye", 10 to 13 in
    // the source.
    EXPECT_EQ(window->SourcePane()->WordMarker(), Range(10, 13));

    // The word red, the rest of its sentence blue.
    const QList<QTextEdit::ExtraSelection> markers = window->TranslationPane()->extraSelections();
    // The sentence is split around the word: the part before it, the part after it, then the word
    // itself. Here the word 7 to 11 opens the sentence 7 to 12, so only "。" remains after it.
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[0].format.foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(markers[1].cursor.selectedText(), QString::fromStdU16String(u"。"));
    EXPECT_EQ(markers[2].format.foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(markers[2].format.fontUnderline());
    EXPECT_EQ(markers[2].cursor.selectedText(), QString::fromStdU16String(u"さよなら"));
}

// Markers are recomputed when the selection reaches another word or the user edits, but not for
// moves within a word or for text the program puts in.
TEST_F(QuickCommandsTest, MovesInsideAWordAndProgramWritesLeaveTheMarkers) {
    Translate();
    Select(window->SourcePane(), 4, 4);
    ASSERT_EQ(window->SourcePane()->WordMarker(), std::make_pair(3, 8));
    // Wipes the drawn selections behind the window's back while the remembered word stays. If they
    // are still empty after the next move, nothing was drawn again.
    window->SourcePane()->setExtraSelections({});
    Select(window->SourcePane(), 6, 6);
    EXPECT_TRUE(window->SourcePane()->extraSelections().isEmpty());  // the same word: nothing placed again
    Select(window->SourcePane(), 12, 12);
    EXPECT_FALSE(window->SourcePane()->extraSelections().isEmpty());

    // The program's own fill runs no update; a user's edit empties the markers.
    window->SourcePane()->ReplaceAllText(u"Other text.");
    // Still the range of "Bye" from the former text: a program write leaves the markers untouched
    // until the next update.
    EXPECT_EQ(window->SourcePane()->WordMarker(), std::make_pair(10, 13));
    // A real key press takes the path of a user's edit, and it empties the markers of the other
    // pane as well.
    QTest::keyClick(window->SourcePane(), Qt::Key_X);
    EXPECT_EQ(window->SourcePane()->WordMarker(), std::make_pair(0, 0));
    EXPECT_EQ(window->TranslationPane()->SentenceMarker(), std::make_pair(0, 0));
}

TEST_F(QuickCommandsTest, TheOtherPaneScrollsToItsSentenceAndClearAllEmptiesTheMarkers) {
    std::u16string source;
    for (int i = 0; i < 300; ++i) source += u"Hi.\n";
    // A small window, so that 300 lines cannot fit and the translation pane has something to
    // scroll.
    window->resize(400, 200);
    window->SetSourceText(source);
    window->TranslateNow();
    ReadAll(script.source.Get());
    for (int i = 0; i < 300; ++i) {
        // "Hi." with CR LF is 5 characters for the engine but 4 in the pane, and "やあ。" with its
        // break likewise. Sentence 290 therefore starts at 4 * 290 = 1160 in both panes.
        ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {Entry({{0, 2}}, {{0, 2}})}, 5, u"やあ。\r\n"));
    }
    // Incoming sentences must not scroll the pane by themselves, or the check after the selection
    // would prove nothing.
    EXPECT_EQ(window->TranslationPane()->verticalScrollBar()->value(), 0);
    Select(window->SourcePane(), 4 * 290, 4 * 290);
    EXPECT_EQ(window->TranslationPane()->SentenceMarker(), std::make_pair(4 * 290, 4 * 291));
    EXPECT_GT(window->TranslationPane()->verticalScrollBar()->value(), 200);

    window->SourcePane()->setFocus();
    window->OnCommand(5013);
    EXPECT_EQ(window->TranslationPane()->SentenceMarker(), std::make_pair(0, 0));
    EXPECT_EQ(window->TranslationPane()->WordMarker(), std::make_pair(0, 0));
}

// ---------------------------------------------------------------- alternates

TEST_F(QuickCommandsTest, AlternatesAreListedOnceAndTheCurrentOneIsChecked) {
    Translate();
    // The repeated first entry makes menu positions and engine indices differ: the menu shows two
    // items, the engine knows three.
    script.alternates = {u"やあ", u"やあ", u"こんにちは"};
    Select(window->SourcePane(), 1, 1);
    QMenu menu;
    window->FillContextMenu(&menu, *window->SourcePane());
    QMenu* alternates = Alternates(&menu);
    ASSERT_NE(alternates, nullptr);
    EXPECT_EQ(alternates->title(), "Alternate Words");
    ASSERT_EQ(alternates->actions().size(), 2);
    QAction* current = alternates->actions()[0];
    EXPECT_EQ(current->text(), QString::fromStdU16String(u"やあ"));
    EXPECT_TRUE(current->isChecked());
    // The translation already in use is shown with a check mark but cannot be chosen again.
    EXPECT_FALSE(current->isEnabled());
    EXPECT_EQ(client::CommandId(alternates->actions()[1]), 5301);
    EXPECT_TRUE(alternates->actions()[1]->isEnabled());
    // The word's span in its sentence was asked for.
    ASSERT_FALSE(script.alternateSpans.empty());
    EXPECT_EQ(script.alternateSpans.back(), std::make_pair(0u, 2u));
    // Disabled editing commands and loose separators are gone.
    EXPECT_EQ(Find(&menu, 57643), nullptr);
    EXPECT_FALSE(menu.actions().front()->isSeparator());

    // The second item is the engine's third alternate.
    window->OnCommand(5301);
    // The engine is told its own index, 2, and not the menu position, 1; a mapping lost in
    // removing duplicates would show here.
    EXPECT_EQ(script.learned, std::vector<int>{2});
    EXPECT_EQ(window->TranslationPane()->Text(), u"こんにちは、そこ。\nさよなら。");
    // The record keeps CR LF while the pane shows a single line break, so a replacement has to
    // keep both forms in step.
    EXPECT_EQ(window->SentenceRecords()[0].translation, u"こんにちは、そこ。\r\n");
    EXPECT_EQ(window->TranslationPane()->textCursor().selectedText(), QString::fromStdU16String(u"こんにちは"));
    EXPECT_EQ(window->TranslationPane()->WordMarker(), std::make_pair(0, 5));
    // The later sentence is still found where it now stands.
    WordHit hit;
    // The new word is 3 characters longer, so the second sentence moves from 7 to 10 and its word
    // covers 10 to 14. With the old offsets, 11 would fall on the full stop and find no word.
    ASSERT_TRUE(window->FindWordAt(hit, window->TranslationPane(), 11));
    EXPECT_EQ(hit.word.sourceText, u"Bye");
}

// The second sentence starts at 7 in the pane but at 8 in text with CR LF. An offset mixed up
// between the two would replace one character too many or too few.
TEST_F(QuickCommandsTest, AChoiceAfterALineBreakReplacesExactlyItsSentence) {
    Translate();
    script.alternates = {u"さよなら", u"またね"};
    Select(window->TranslationPane(), 8, 8);
    QMenu menu;
    window->FillContextMenu(&menu, *window->TranslationPane());
    ASSERT_NE(Alternates(&menu), nullptr);
    window->OnCommand(5301);
    EXPECT_EQ(script.learned, std::vector<int>{1});
    EXPECT_EQ(window->TranslationPane()->Text(), u"やあ、そこ。\nまたね。");
    // "またね" has 3 characters, so the selection runs from 7 to 10 and leaves the full stop outside.
    EXPECT_EQ(window->TranslationPane()->textCursor().selectionStart(), 7);
    EXPECT_EQ(window->TranslationPane()->textCursor().selectionEnd(), 10);
    EXPECT_EQ(window->SourcePane()->WordMarker(), std::make_pair(10, 13));
}

// Each case takes away one condition for the submenu and keeps the others, so a failure points to
// the condition that is no longer checked.
TEST_F(QuickCommandsTest, NoSubmenuWithoutAlternatesWordOrTargetLanguage) {
    struct Case {
        const char* what;
        std::u16string target;
        int caret;
        std::vector<std::u16string> alternates;
    };
    const Case cases[] = {
        {"outside every word", u"Japanese", 2, {u"やあ", u"よう"}},
        {"no alternates", u"Japanese", 1, {}},
        {"one empty alternate", u"Japanese", 1, {u""}},
        {"no target-language name", u"", 1, {u"やあ", u"よう"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target language is given when the engine objects are set, hence a new window for
        // each case.
        MakeWindow(c.target);
        Translate();
        script.alternates = c.alternates;
        Select(window->SourcePane(), c.caret, c.caret);
        QMenu menu;
        window->FillContextMenu(&menu, *window->SourcePane());
        EXPECT_EQ(Alternates(&menu), nullptr);
        EXPECT_NE(Find(&menu, 57642), nullptr);  // the editing commands stay
    }
}

TEST_F(QuickCommandsTest, ContextMenuOffShowsNothingAndTheJapaneseMenuIsLookedAt) {
    Translate();
    script.alternates = {u"やあ", u"よう", u"こんにちは"};
    bool popupSeen = false;
    // Should a popup open after all, it could block inside the command; the timer notes it and
    // closes it, so the test fails instead of hanging.
    QTimer::singleShot(300, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popupSeen = true;
            popup->close();
        }
    });
    window->showContextMenu = false;
    window->SourcePane()->setFocus();
    window->OnCommand(5014);
    // Longer than the 300 ms of the timer, so the timer has fired before the flag is checked.
    QTest::qWait(400);
    EXPECT_FALSE(popupSeen);

    client::SetCurrentUILanguage(client::kUILanguageJapanese);
    window->showContextMenu = true;
    Select(window->SourcePane(), 1, 1);
    QMenu menu;
    window->FillContextMenu(&menu, *window->SourcePane());
    QMenu* alternates = Alternates(&menu);
    ASSERT_NE(alternates, nullptr);
    EXPECT_EQ(alternates->title(), QString::fromStdU16String(u"訳語置換"));
    menu.popup(window->mapToGlobal(QPoint(20, 20)));
    alternates->popup(window->mapToGlobal(QPoint(200, 60)));
    QTest::qWait(50);
    client::testing::SaveScreenshot(&menu, "quick_context_menu_ja");
    client::testing::SaveScreenshot(alternates, "quick_alternates_ja");
    client::testing::SaveScreenshot(window.get(), "quick_highlight");
    // The word is drawn red, the rest of its sentence blue.
    const auto colours = [&](int from, int to) {
        QTextCursor start(window->SourcePane()->document()), end(window->SourcePane()->document());
        start.setPosition(from);
        end.setPosition(to);
        const QRect area = window->SourcePane()->cursorRect(start).united(window->SourcePane()->cursorRect(end));
        const QImage shot = window->SourcePane()->viewport()->grab().toImage();
        std::pair<bool, bool> redAndBlue{false, false};
        // Two rows more than the text rectangle, so an underline just below it is scanned too.
        for (int y = area.top(); y <= area.bottom() + 2; ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Wide limits instead of exact colours, because smoothed glyph edges mix the text
                // colour with the background.
                if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90) redAndBlue.first = true;
                if (pixel.blue() > 150 && pixel.red() < 90 && pixel.green() < 90) redAndBlue.second = true;
            }
        }
        return redAndBlue;
    };
    EXPECT_TRUE(colours(0, 2).first);
    EXPECT_TRUE(colours(3, 8).second);
    // The caret is in "Hi", so red anywhere in "there" would mean that the word marker reaches too
    // far.
    EXPECT_FALSE(colours(3, 8).first);
    alternates->close();
    menu.close();
}

// ---------------------------------------------------------------- dictionary

TEST_F(QuickCommandsTest, TheLookupWordFollowsTheSelection) {
    Translate();
    // A selection inside one word yields the whole word, one that crosses words yields exactly the
    // selected text with index -1, and a caret between words yields no text although its sentence
    // is still found.
    struct Case {
        const char* what;
        int anchor, position;
        std::u16string word;
        int sentenceIndex;
    };
    const Case cases[] = {
        {"caret on a word", 1, 1, u"Hi", 0},
        {"inside one word", 4, 6, u"there", 0},
        {"over two words", 0, 5, u"Hi th", -1},
        {"caret off every word", 2, 2, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(window->SourcePane(), c.anchor, c.position);
        WordHit hit;
        EXPECT_EQ(window->LookupWord(&hit), c.word);
        EXPECT_EQ(hit.sentenceIndex, c.sentenceIndex);
    }
}

TEST_F(QuickCommandsTest, CtrlLSendsTheWordToTheViewer) {
    Register<ViewerDouble>(u"TenzoDictViewer.Application", MakeGuid("7D2B4C10-5E6F-4A8B-9C0D-1E2F3A4B5C31"));
    Translate();
    // The shortcut is delivered only to the active window, and the events pending after the
    // selection are handled before the key is sent.
    QApplication::setActiveWindow(window.get());
    Select(window->SourcePane(), 4, 4);
    QApplication::processEvents();
    QTest::keyClick(window->SourcePane(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(g_viewer.calls, (std::vector<std::string>{"Command 0 there / English to Japanese", "GetHwnd"}));

    // Off every word nothing is looked up and the commands are disabled.
    Select(window->SourcePane(), 2, 2);
    window->OnCommand(5004);
    // The two calls from the shortcut are still the only ones: without a word the command does not
    // reach the viewer.
    EXPECT_EQ(g_viewer.calls.size(), 2u);
    QMenu menu;
    // A menu made by hand with just the two commands, so UpdateCommands is tested apart from the
    // window's own menus.
    client::SetCommandId(menu.addAction("look up"), 5004);
    client::SetCommandId(menu.addAction("add"), 5100);
    window->UpdateCommands(&menu);
    EXPECT_FALSE(Find(&menu, 5004)->isEnabled());
    EXPECT_FALSE(Find(&menu, 5100)->isEnabled());
    // On a word: 5100 follows the engine's features, and is on when it cannot tell.
    Select(window->SourcePane(), 1, 1);
    window->UpdateCommands(&menu);
    EXPECT_TRUE(Find(&menu, 5004)->isEnabled());
    // The engine answers here but does not offer the features, which is not the same as failing to
    // answer, tested last.
    EXPECT_FALSE(Find(&menu, 5100)->isEnabled());
    script.features = {{u"UDs", true}, {u"AddWordToUDCommand", true}};
    window->UpdateCommands(&menu);
    EXPECT_TRUE(Find(&menu, 5100)->isEnabled());
    script.features = {};
    // A failing query counts as "unknown" and leaves the command enabled, whereas a successful
    // answer without the features disables it.
    script.featuresResult = E_NOTIMPL;
    window->UpdateCommands(&menu);
    EXPECT_TRUE(Find(&menu, 5100)->isEnabled());
}

TEST_F(QuickCommandsTest, AddingAWordWithoutUserDictionaryAlertsAndOpensTheList) {
    Translate();
    Select(window->SourcePane(), 1, 1);
    window->OnCommand(5100);
    ASSERT_GE(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], std::make_pair(304, std::string("There is no user dictionary installed. Please go to "
                                                         "Translations Options and add user dictionary.")));
    // The dictionaries panel: this engine names no editor, which is told next.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].first, 303);
    // The window must be usable again once the dictionaries panel has failed to open.
    EXPECT_TRUE(window->isEnabled());

    // With two user dictionaries command 5150 takes the first.
    script.preferences.emplace_back(u"Dictionary_0", u"system.dic");
    script.preferences.emplace_back(u"Dictionary_1", u"first.MVU");
    script.preferences.emplace_back(u"Dictionary_2", u"second.MVU");
    script.preferences.emplace_back(u"Dictionary_3", u"");
    alerts.clear();
    window->OnCommand(5150);
    EXPECT_TRUE(alerts.empty());
    // "system.dic" and the empty Dictionary_3 are left out; the two .MVU files stay in their
    // stored order.
    EXPECT_EQ(window->UserDictionaries(), (std::vector<std::u16string>{u"first.MVU", u"second.MVU"}));
}

TEST_F(QuickCommandsTest, ANewUserDictionaryEntryGoesToTheBrowserToBeEdited) {
    Register<BrowserDouble>(u"Test.QuickBrowser", MakeGuid("7D2B4C10-5E6F-4A8B-9C0D-1E2F3A4B5C33"));
    // The browser's ProgID reaches the window only through the specification, so the window from
    // SetUp is replaced.
    MakeWindow(u"Japanese", u"Test.QuickBrowser");
    // A second script behind the default preferences keeps what the window writes there apart from
    // the preferences it reads its dictionaries from.
    EngineScript defaults;
    script.defaultPreferences = MakeScriptedPreferences(defaults);
    ComPtr<BrowsingDouble> browsing = MakeComObject<BrowsingDouble>();
    script.browsing = static_cast<atl::DispatchImpl<IDictionaryBrowsing_UDEditing>*>(browsing.Get());
    Translate();
    script.preferences.emplace_back(u"Dictionary_0", u"system.dic");
    script.preferences.emplace_back(u"Dictionary_1", u"first.MVU");
    script.preferences.emplace_back(u"Dictionary_2", u"second.MVU");
    script.preferences.emplace_back(u"Dictionary_3", u"");
    g_browser.clear();

    // "Bye" came from dictionary 1; command 5150 takes the first user dictionary.
    Select(window->SourcePane(), 12, 12);
    window->OnCommand(5150);
    // The order is checked too: both inflections are written before the parts of speech.
    EXPECT_EQ(browsing->entry->puts,
              (std::vector<std::string>{"SourceInflection(MatchAllInflectionNames)=Bye",
                                        "TranslationInflection(MatchAllInflectionNames)=さよなら",
                                        "SourcePartOfSpeech=Adjective", "TranslationPartOfSpeech="}));
    // Asked by position in the engine's text: "Bye" starts at 10 in the pane but at 11 once the
    // first sentence's CR LF counts as two.
    EXPECT_EQ(script.partOfSpeechAsked, std::vector<UINT>{11});
    // The empty Dictionary_2 closes the list after the two names written.
    EXPECT_EQ(defaults.preferences,
              (std::vector<std::pair<std::u16string, std::u16string>>{
                  {u"Dictionary_0", u"first.MVU"}, {u"Dictionary_1", u"first.MVU"}, {u"Dictionary_2", u""}}));
    // The browser is shown before it gets the entry. The first name is the dictionary the word
    // came from, the second the one that receives the entry.
    EXPECT_EQ(g_browser, (std::vector<std::string>{"Show", "EditUserDictionaryEntry entry first.MVU first.MVU"}));

    // Over two words: the selected text, no translation, a noun; a dictionary
    // id outside the list names no dictionary.
    browsing->entry->puts.clear();
    defaults.preferences.clear();
    g_browser.clear();
    Select(window->SourcePane(), 0, 5);
    // 5101 takes the second user dictionary, where 5150 above took the first.
    window->OnCommand(5101);
    EXPECT_EQ(browsing->entry->puts,
              (std::vector<std::string>{"SourceInflection(MatchAllInflectionNames)=Hi th",
                                        "TranslationInflection(MatchAllInflectionNames)=", "SourcePartOfSpeech=Noun",
                                        "TranslationPartOfSpeech="}));
    EXPECT_EQ(g_browser,
              (std::vector<std::string>{"Show", "EditUserDictionaryEntry entry  second.MVU"}));
    EXPECT_TRUE(alerts.empty());
}

// ---------------------------------------------------------------- clipboard and selection

TEST_F(QuickCommandsTest, TheClipboardObserverTakesOutsideCopiesOnly) {
    // Options are written first and take effect through ApplyWindowOptions, so both the switching
    // on and the switching off below pair a write with that call.
    ViderAvovoPrefFile prefs;
    prefs.Write(kSrcFromClipboard, true);
    prefs.Write(kBringAppToFrontWhenXlateCompletes, false);
    window->ApplyWindowOptions();
    ASSERT_TRUE(window->ObservingClipboard());
    EXPECT_TRUE(window->SourcePane()->isReadOnly());

    QGuiApplication::clipboard()->setText(QStringLiteral("Copied elsewhere."));
    // Gives the clipboard notification a chance to arrive before the source is checked.
    QApplication::processEvents();
    EXPECT_EQ(window->GetSourceText(), u"Copied elsewhere.");
    EXPECT_TRUE(window->TranslationPending());

    // A pane's own copy is ignored once.
    window->SourcePane()->selectAll();
    window->SourcePane()->Copy();
    QApplication::processEvents();
    // The flag must be used up by the pane's own copy; if it stayed set, the next outside copy
    // would be swallowed.
    EXPECT_FALSE(window->ignoreNextClipboardChange);
    QGuiApplication::clipboard()->setText(QStringLiteral("Next one."));
    QApplication::processEvents();
    EXPECT_EQ(window->GetSourceText(), u"Next one.");

    // A picture leaves the source as it is.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    QApplication::processEvents();
    EXPECT_EQ(window->GetSourceText(), u"Next one.");

    prefs.Write(kSrcFromClipboard, false);
    window->ApplyWindowOptions();
    EXPECT_FALSE(window->ObservingClipboard());
    // Text that would have been taken while observing, so an unchanged source shows that the
    // observer is really off.
    QGuiApplication::clipboard()->setText(QStringLiteral("Not taken."));
    QApplication::processEvents();
    EXPECT_EQ(window->GetSourceText(), u"Next one.");
}

TEST_F(QuickCommandsTest, TheHotKeyTakesTheForegroundProgramsSelection) {
    Register<PickwellDouble>(u"TZPickwell.Application", MakeGuid("7D2B4C10-5E6F-4A8B-9C0D-1E2F3A4B5C32"));
    // Set before the hot key, because the position checked at the end is that of a window that is
    // not pinned.
    ViderAvovoPrefFile().Write(kWindowPinned, false);
    window->OnHotKey();
    EXPECT_EQ(window->GetSourceText(), u"Picked text.");
    EXPECT_TRUE(window->TranslationPending());
    // Other programs' carets cannot be read: the window goes below the pointer.
    EXPECT_EQ(window->pos(), QCursor::pos() + QPoint(0, 20));
}

}  // namespace
}  // namespace mv::quick
