// The main view over the document and a table engine: more databases than
// trees, and jumps to bookmarks whose example is found or gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QComboBox>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/tests/browser_doubles.h"
#include "examples/browser/browser_settings.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/search_config.h"
#include "platform/win32/registry.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

using testing::TableEngine;

class MainViewTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "mv_example_browser_view_table_tests";
        static char* argv[] = {name, nullptr};
        static auto* app = new QApplication(argc, argv);
        static_cast<void>(app);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        engine_ = MakeComObject<TableEngine>();
        engine_->examples["A"] = {"甲", "Alpha", "", 0, {{"T0", "M", "S"}, {"T1", "M", "S"}}};
        engine_->examples["B"] = {"乙", "Beta", "", 1, {{"T0", "M", "S"}}};
        document_.emplace();
        document_->EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
    }
    void TearDown() override {
        view_.reset();
        document_.reset();
        engine_.Reset();
        CoUninitialize();
    }
    void Load() {
        document_->Initialize(0);
        document_->SetSelectedTab(0);
        document_->SetSelectedTitle(0);
        view_.emplace(*document_);
        view_->InitView(300, 400);
        view_->LoadData();
    }

    applet::testing::RecordingReporter reporter_;
    ComPtr<TableEngine> engine_;
    std::optional<CPiloExampleBrowserDoc> document_;
    std::optional<CMainView> view_;
};

TEST_F(MainViewTableTest, NineDatabasesListEightAndEveryTreeFills) {
    engine_->tabs.clear();
    for (int i = 0; i < 9; ++i) engine_->tabs.emplace_back("T" + std::to_string(i), 0);
    Load();
    ASSERT_EQ(view_->Databases().size(), 8u);
    EXPECT_EQ(view_->DatabaseSelector()->count(), 8);
    for (int i = 0; i < 8; ++i) {
        view_->SelectDatabase(i);
        ASSERT_NE(view_->Tree(i)->Root(), nullptr);
        EXPECT_EQ(view_->Tree(i)->Root()->text(0).toStdString(), "T" + std::to_string(i));
        EXPECT_EQ(document_->SelectedTitle(), i);
    }
    view_->ExpandAll();
    view_->CollapseAll();
    EXPECT_TRUE(reporter_.messages.empty());
}

TEST_F(MainViewTableTest, JumpsSelectTheExampleOrAskWhetherToDropTheEntry) {
    Load();
    struct Case {
        const char* what;
        CBookmarkObject entry;
        bool memo;
        int answer;
        ListJump result;
        const char* question;
    };
    const char* bookmarkGone = "しおりを登録した例文が見つかりませんでした。\nこのしおりを削除しますか？";
    const char* memoGone = "メモを登録した例文が見つかりませんでした。\nこのメモを削除しますか？";
    const Case cases[] = {
        {"found by its title", {"T0", "M", "S", "B", "乙"}, false, applet::IDYES, ListJump::kFound, nullptr},
        {"in a switch-type database", {"T1", "M", "S", "A", "Alpha"}, false, applet::IDYES, ListJump::kFound,
         nullptr},
        {"title changed, kept", {"T0", "M", "S", "A", "丙"}, false, applet::IDNO, ListJump::kKeep, bookmarkGone},
        {"title changed, dropped", {"T0", "M", "S", "A", "丙"}, false, applet::IDYES, ListJump::kDelete,
         bookmarkGone},
        {"subcategory gone", {"T0", "M", "X", "A", "甲"}, true, applet::IDYES, ListJump::kDelete, memoGone},
        {"database gone", {"Z9", "M", "S", "A", "甲"}, false, applet::IDNO, ListJump::kKeep, bookmarkGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reporter_.messages.clear();
        reporter_.answer = c.answer;
        EXPECT_EQ(view_->JumpToListEntry(c.entry, c.memo), c.result);
        EXPECT_EQ(document_->SelectedTab(), 0);
        if (!c.question) {
            EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
            const ExampleTreeItem* selected = document_->Selection().example;
            ASSERT_NE(selected, nullptr);
            EXPECT_EQ(selected->keyText, c.entry.ID());
            EXPECT_EQ(document_->Selection().tab->keyText, c.entry.Tab());
            continue;
        }
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, c.question);
        EXPECT_EQ(reporter_.messages[0].caption, "例文ブラウザ");
        EXPECT_EQ(reporter_.messages[0].style, applet::MB_YESNO | applet::MB_ICONQUESTION);
    }
}

void WriteHistoryValue(const char* name, const std::string* text, DWORD number = 0) {
    HKEY key = CreateSettingsKey("SearchConfig");
    ASSERT_NE(key, nullptr);
    if (text)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                       static_cast<DWORD>(text->size() + 1));
    else
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

TEST_F(MainViewTableTest, TheHistoryKeepsEachTextOnceNewestFirstWithinItsMaximum) {
    const std::string a = "alpha", b = "beta", c = "gamma", empty;
    WriteHistoryValue("SrchWord", nullptr, 3);
    WriteHistoryValue("SrchWord00", &a);
    WriteHistoryValue("SrchWord01", &b);
    WriteHistoryValue("SrchWord02", &empty);
    WriteHistoryValue("SrchWord03", &c);
    DWORD maximum = 0;
    EXPECT_EQ(LoadSearchHistory(maximum), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(maximum, 3u);

    struct Step {
        const char* text;
        std::vector<std::string> history;
    };
    const Step steps[] = {
        {"gamma", {"gamma", "alpha", "beta"}},
        {"beta", {"beta", "gamma", "alpha"}},
        {"beta", {"beta", "gamma", "alpha"}},
        {"delta", {"delta", "beta", "gamma"}},
        {"", {"delta", "beta", "gamma"}},
    };
    Load();
    CHistoryComboBox& field = *view_->SearchField();
    EXPECT_EQ(field.GetHistory(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(field.currentText().isEmpty());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        field.AddToHistory(maximum, step.text);
        EXPECT_EQ(field.GetHistory(), step.history);
    }
    view_.reset();
    EXPECT_EQ(LoadSearchHistory(maximum), (std::vector<std::string>{"delta", "beta", "gamma"}));
}

TEST_F(MainViewTableTest, ConditionsReadTheirDefaultsAndWhatWasWritten) {
    EXPECT_EQ(ReadSearchConditions(), (SearchConditions{0, 1, 1, 1, 1}));
    const std::string wrongType = "0";
    WriteHistoryValue("Title", &wrongType);
    EXPECT_EQ(ReadSearchConditions().title, 1u);
    WriteSearchConditions({3, 0, 1, 0, 0});
    EXPECT_EQ(ReadSearchConditions(), (SearchConditions{3, 0, 1, 0, 0}));
    WriteSearchConditions({});
}

}  // namespace
}  // namespace mv::examples
