// The bar's menus as the page receives them.

#include "browserbar/host/bar_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv::browserbar::host {
namespace {

// "text" for an enabled item, "(text)" for a grayed one, "text*" checked,
// "-" for a separator, "text>" for a submenu.
std::vector<std::string> Shape(const Json::Value& items) {
    std::vector<std::string> shape;
    for (const auto& item : items) {
        // The member's presence decides, not its value. A submenu is written as its caption alone,
        // without its items or flags.
        if (item.isMember("separator")) {
            shape.push_back("-");
        } else if (item.isMember("items")) {
            shape.push_back(item["text"].asString() + ">");
        } else {
            std::string text = item["text"].asString();
            // The item is const, so an absent flag reads as null and counts as false. An item that
            // is both grayed and checked comes out as "(text)*".
            if (item["grayed"].asBool()) text = "(" + text + ")";
            if (item["checked"].asBool()) text += "*";
            shape.push_back(text);
        }
    }
    return shape;
}

// Runs each page report through ViewStateOf and ContextMenu. An "unsupported" command is left out
// and a "disabled" one is grayed. Paste also depends on the clipboard: "empty" grays it and
// "unreadable" drops it, even when the page reports paste as enabled. An empty selection grays the
// dictionary lookup.
TEST(BarMenus, ContextMenuHoldsOnlyDecidedItems) {
    struct Case {
        const char* name;
        Json::Value report;
        std::vector<std::string> shape;
    };
    auto report = [](const char* cut, const char* copy, const char* paste, const char* print, const char* clipboard,
                     const char* selection) {
        Json::Value value(Json::objectValue);
        value["cut"] = cut;
        value["copy"] = copy;
        value["paste"] = paste;
        value["print"] = print;
        // One argument sets both printing states, so the two items are grayed together in the
        // third case.
        value["printPreview"] = print;
        value["clipboard"] = clipboard;
        value["selection"] = selection;
        return value;
    };
    const Case cases[] = {
        {"everything enabled", report("enabled", "enabled", "enabled", "enabled", "text", "word"),
         {"切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "-", "印刷...", "印刷プレビュー", "-", "文字サイズ>", "-",
          "辞書バーで辞書引き"}},
        {"cut unsupported, copy disabled, clipboard unreadable",
         report("unsupported", "disabled", "enabled", "enabled", "unreadable", "word"),
         {"(コピー(&C))", "-", "印刷...", "印刷プレビュー", "-", "文字サイズ>", "-", "辞書バーで辞書引き"}},
        {"no editing at all, nothing printable, no text on the clipboard, no selection",
         report("unsupported", "unsupported", "enabled", "disabled", "empty", ""),
         {"(貼り付け(&P))", "-", "(印刷...)", "(印刷プレビュー)", "-", "文字サイズ>", "-", "(辞書バーで辞書引き)"}},
        {"no editing items: no separator at the start",
         report("unsupported", "unsupported", "unsupported", "enabled", "unreadable", ""),
         {"印刷...", "印刷プレビュー", "-", "文字サイズ>", "-", "(辞書バーで辞書引き)"}},
    };
    for (const auto& c : cases) {
        // Size 12 leaves no trace in these shapes, because a submenu shows only its caption; the
        // next test looks inside it.
        EXPECT_EQ(c.shape, Shape(ContextMenu(ViewStateOf(c.report), 12))) << c.name;
    }
}

TEST(BarMenus, SizeSubmenuChecksTheCurrentSize) {
    const Json::Value menu = ContextMenu(ViewState{}, 14);
    const Json::Value* sizes = nullptr;
    for (const auto& item : menu) {
        // The submenu is found by its "items" member, not by position. The pointer refers into
        // `menu`, which must outlive it.
        if (item.isMember("items")) sizes = &item["items"];
    }
    ASSERT_TRUE(sizes);
    EXPECT_EQ((std::vector<std::string>{" 8 ", " 9 ", " 10 ", " 11 ", " 12 ", " 14 *", " 16 ", " 18 ", " 20 ", " 22 ",
                                        " 24 ", " 26 ", " 28 ", " 36 ", " 48 ", " 72 "}),
              Shape(*sizes));
    // Commands follow the order of kTextSizes from 107 on: size 14 at index 5 is 112, and size 72
    // at index 15 is 122.
    for (Json::ArrayIndex i = 0; i < sizes->size(); ++i) {
        const int command = (*sizes)[i]["command"].asInt();
        EXPECT_EQ(107 + static_cast<int>(i), command);
        EXPECT_EQ(kTextSizes[i], TextSizeOfCommand(command));
    }
    // 106 and 123 lie just outside that run; 0 means the command is not a text size.
    for (int command : {106, 123, 199, 200, 32771}) EXPECT_EQ(0, TextSizeOfCommand(command)) << command;
}

TEST(BarMenus, WordMenuAndTheDialogOfAllAlternatives) {
    std::vector<std::string> alternatives;
    // Eleven is one more than the ten used first, so the two menus fall on either side of the
    // point where the entry for all candidates appears.
    for (int i = 0; i < 11; ++i) alternatives.push_back("訳" + std::to_string(i));

    // Without alternatives the menu is the word's submenu alone, with no separator after it.
    EXPECT_EQ((std::vector<std::string>{"猫>"}), Shape(WordMenu("猫", {})));
    const Json::Value word = WordMenu("猫", {})[0]["items"];
    EXPECT_EQ((std::vector<std::string>{"をユーザ辞書に登録(U)...", "を辞書バーで辞書引き"}), Shape(word));
    EXPECT_EQ(32871, word[0]["command"].asInt());
    EXPECT_EQ(32874, word[1]["command"].asInt());

    const std::vector<std::string> ten(alternatives.begin(), alternatives.begin() + 10);
    const Json::Value tenMenu = WordMenu("猫", ten);
    // The submenu, a separator and ten alternatives make 12 items, with commands from 32774 to
    // 32774 + 9 = 32783.
    ASSERT_EQ(12u, tenMenu.size());
    EXPECT_EQ("-", Shape(tenMenu)[1]);
    EXPECT_EQ(32774, tenMenu[2]["command"].asInt());
    EXPECT_EQ(32783, tenMenu[11]["command"].asInt());

    const Json::Value elevenMenu = WordMenu("猫", alternatives);
    // The entry for all candidates comes last, at index 13, and its command lies outside the
    // alternatives' run.
    ASSERT_EQ(14u, elevenMenu.size());
    EXPECT_EQ("すべての候補(&L)...", elevenMenu[13]["text"].asString());
    EXPECT_EQ(32872, elevenMenu[13]["command"].asInt());

    const Json::Value dialog = AlternativesDialog(alternatives);
    EXPECT_EQ("別訳語", dialog["title"].asString());
    EXPECT_EQ(161, dialog["width"].asInt());
    EXPECT_EQ(93, dialog["height"].asInt());
    // The dialog lists all eleven, and its first command equals that of the menu's first
    // alternative.
    EXPECT_EQ(11u, dialog["entries"].size());
    EXPECT_EQ(32774, dialog["firstCommand"].asInt());
    ASSERT_EQ(3u, dialog["controls"].size());
    EXPECT_EQ(1003, dialog["controls"][0]["id"].asInt());
    EXPECT_EQ("置換", dialog["controls"][1]["text"].asString());
    EXPECT_EQ("ｷｬﾝｾﾙ", dialog["controls"][2]["text"].asString());
}

}  // namespace
}  // namespace mv::browserbar::host
