// The word processor's designer over command bars and a document in memory:
// a click runs the walk with the drop-down's output mode, its boxes reach the
// add-ins' log, the end always cleans up.

#include <gtest/gtest.h>

#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/memory_command_bars.h"
#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/writer/tests/fake_writer.h"
#include "officeaddins/writer/tests/recording_window.h"
#include "officeaddins/writer/word_designer.h"

namespace mv::officeaddins::writer {
namespace {

using namespace testing;
using mv::officeaddins::testing::AddinLogFolder;
using mv::officeaddins::testing::BarsOnlyApplication;
using mv::officeaddins::testing::MemoryCommandBars;

// A window of this test that outlives each run's handle.
class WindowHandle final : public WordTransWindow {
public:
    // The designer's factory has to return an object the designer owns. This thin handle can be
    // destroyed after a run while the calls it forwarded stay recorded in the fixture's window.
    explicit WindowHandle(RecordingWindow& window) : w_(window) {}
    bool CreateTransWindow(std::int16_t d) override { return w_.CreateTransWindow(d); }
    void ReleaseTransWindow() override { w_.ReleaseTransWindow(); }
    bool ShowTransWindow(std::u16string& t, std::int32_t l) override { return w_.ShowTransWindow(t, l); }
    void SetTransOutputMode(std::int32_t mode) override { w_.SetTransOutputMode(mode); }
    bool StopTransWindow() override { return w_.StopTransWindow(); }
    std::int32_t TranslateByTransWindow(std::u16string& t, std::u16string& r) override {
        return w_.TranslateByTransWindow(t, r);
    }

private:
    RecordingWindow& w_;
};

// Bars in memory with one text document open (or none).
class TextDocument final : public office::Document {
public:
    office::DocumentKind Kind() const override { return office::DocumentKind::Text; }
    std::u16string Text() const override { return {}; }
    void SetText(const std::u16string&) override {}
    void Select(std::int32_t, std::int32_t) override {}
    std::unique_ptr<office::Selection> CurrentSelection() override { return nullptr; }
    void Dispatch(const std::u16string&) override {}
    void Close() override {}
};

// Supplies just what the designer's tests need from the office: command bars and a list of open
// documents. Asking for the active document or a new one gives null.
class OfficeInMemory final : public office::Application {
public:
    explicit OfficeInMemory(MemoryCommandBars& bars) : bars_(bars) {}
    bool textDocumentOpen = true;
    std::unique_ptr<office::Document> ActiveDocument() override { return nullptr; }
    std::unique_ptr<office::Document> NewDocument(office::DocumentKind) override { return nullptr; }
    std::vector<std::unique_ptr<office::Document>> Documents() override {
        std::vector<std::unique_ptr<office::Document>> documents;
        // Built anew on each call, so a test can flip textDocumentOpen between two calls and see
        // the difference.
        if (textDocumentOpen) documents.push_back(std::make_unique<TextDocument>());
        return documents;
    }
    std::unique_ptr<office::CommandBars> CommandBarsOf(office::DocumentKind kind) override {
        return bars_.CommandBarsOf(kind);
    }
    bool Quit() override { return true; }

private:
    BarsOnlyApplication bars_;
};

class WordDesignerTest : public ::testing::Test {
protected:
    // The 18 characters lie in three runs with a bold one in the middle; the tests expect them to
    // be sent as a single text.
    void SetUp() override {
        writer_.active = &document_;
        document_.body.Add(u"Hello ").Add(u"brave", "bold").Add(u" world.");
        document_.SelectAll();
    }
    std::u16string StoredMode() { return GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u"(none)"); }

    // Members are destroyed in reverse order. The designer comes last because its factories
    // capture this fixture, so it is gone before the document, window, bars and registry it works
    // with.
    mv::officeaddins::testing::OwnRegistry registry_;
    AddinLogFolder log_;
    MemoryCommandBars bars_;
    OfficeInMemory office_{bars_};
    FakeDocument document_;
    FakeApplication writer_;
    RecordingWindow window_;
    office::Application* connectedTo_ = nullptr;
    PiloTXWordDesigner designer_{
        [this](office::Application& application) {
            connectedTo_ = &application;
            auto view = std::make_unique<FakeApplication>();
            // Copies the pointer when the factory runs. The "no document" case clears
            // writer_.active after the connection, so it relies on the factory being called again
            // for the click. Both applications point to the same document_, where the edits can be
            // checked.
            view->active = writer_.active;
            return view;
        },
        [this] { return std::make_unique<WindowHandle>(window_); }};
};

TEST_F(WordDesignerTest, TheClicksTranslateWithTheDropDownsModeAndDirection) {
    designer_.OnConnection(office_);
    designer_.OnCommand(u"V4_EJTrans");  // "対訳" until the user chooses
    EXPECT_EQ(connectedTo_, &office_);
    // Bilingual output: the source, a line break, then the translation.
    EXPECT_EQ(document_.body.Render(), u"Hello brave world.↵〔Hello brave world.〕");
    EXPECT_EQ(window_.title, u"英和翻訳中(対訳)");
    // The mode is -1 although the output is bilingual: the window returns just the translation,
    // and the source stays in the document.
    EXPECT_EQ(window_.modes, std::vector<std::int32_t>{-1});
    EXPECT_EQ(document_.activations, 1);  // the document's window brought forward again

    designer_.OnCommand(u"V4_TXOutputMode=訳のみ");
    // The first run left a caret and a longer text, so the selection has to be made again.
    document_.SelectAll();
    designer_.OnCommand(u"V4_JETrans");
    EXPECT_EQ(window_.direction, 1);
    EXPECT_EQ(window_.title, u"和英翻訳中(訳文のみ)");
    // The line break between source and translation is gone here: towards English it is dropped,
    // not sent as CR LF.
    EXPECT_EQ(window_.sent.back(), u"Hello brave world.〔Hello brave world.〕");
    // The selection was one paragraph, so one translation replaces both former lines. The blank at
    // the end is added when translating into English.
    EXPECT_EQ(document_.body.Render(), u"〔Hello brave world.〔Hello brave world.〕〕 ");
    EXPECT_EQ(log_.Log(), "");
}

// Each case spoils one condition of an otherwise working click. An empty logged text means that
// nothing may be logged at all, as for a text frame.
TEST_F(WordDesignerTest, MessagesOfARunGoToTheAddinsBoxesAndLog) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string logged;
    } cases[] = {
        {"no document", [this] { writer_.active = nullptr; }, "開かれているドキュメントがありません。"},
        {"a caret", [this] { document_.type = office::WriterSelectionType::InsertionPoint; },
         "翻訳したい文章を選択してください。"},
        {"a text frame", [this] { document_.type = office::WriterSelectionType::Frame; }, ""},
        {"no window registered", [this] { window_.available = false; },
         "翻訳モジュールの起動に失敗しました。\nテンゾ英和！ルリズ翻訳が正しくインストールされていることを確認してください。"},
    };
    designer_.OnConnection(office_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log of its own for each case, so a message from an earlier one cannot satisfy the
        // check.
        AddinLogFolder log;
        // Undo what the previous case arranged; the connection is shared by all four.
        writer_.active = &document_;
        document_.type = office::WriterSelectionType::Normal;
        window_.available = true;
        c.arrange();
        designer_.OnCommand(u"V4_EJTrans");
        if (c.logged.empty()) EXPECT_EQ(log.Log(), "");
        else EXPECT_NE(log.Log().find(c.logged), std::string::npos) << log.Log();
        // No case reaches the document, which is also why they can share one text without
        // rebuilding it.
        EXPECT_EQ(document_.body.Render(), u"Hello brave world.");
    }
}

// Chooses a mode, reconnects, and then drops the toolbar's hold on its drop-down by hand. A
// refresh has to find the control again, but not while no text document is open.
TEST_F(WordDesignerTest, TheOutputModeDropDownIsFoundAgainOnlyWithATextDocument) {
    designer_.OnConnection(office_);
    designer_.OnCommand(u"V4_TXOutputMode=訳のみ");
    designer_.OnDisconnection(0);
    designer_.OnConnection(office_);
    designer_.toolbar().SetCurrentOutputCombo(std::nullopt);  // as after a connection without controls

    office_.textDocumentOpen = false;
    designer_.RefreshOutputCombo();
    EXPECT_FALSE(designer_.toolbar().HasOutputCombo());
    office_.textDocumentOpen = true;
    designer_.RefreshOutputCombo();
    ASSERT_TRUE(designer_.toolbar().HasOutputCombo());
    // The text chosen before the disconnection is shown again, not the initial 対訳.
    EXPECT_EQ(designer_.toolbar().GetOutputComboText(), u"訳のみ");
}

// The three passes share one designer, so the second and third also show that it can connect again
// after an end.
TEST_F(WordDesignerTest, EveryEndRemovesTheControlsAndKeepsTheMode) {
    for (int removeMode : {0, 1, 2}) {
        SCOPED_TRACE(removeMode);
        designer_.OnConnection(office_);
        // The middle pass picks the other mode. A value left in the settings by the pass before
        // would then differ from the expected one, so each pass proves its own saving.
        designer_.OnCommand(removeMode == 1 ? u"V4_TXOutputMode=対訳" : u"V4_TXOutputMode=訳のみ");
        designer_.OnDisconnection(removeMode);
        // The bars are empty after each of the three remove modes; the mode number makes no
        // difference to the cleanup.
        EXPECT_TRUE(bars_.bars.empty());
        EXPECT_EQ(StoredMode(), removeMode == 1 ? u"対訳" : u"訳のみ");
        EXPECT_FALSE(designer_.IsConnected());
    }
}

}  // namespace
}  // namespace mv::officeaddins::writer
