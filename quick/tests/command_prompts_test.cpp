/*
 * Checks the texts the main window shows for its commands: status bar prompts, tooltips, the
 * engine's state and the undo and redo menu items. Each test walks a table of inputs and expected
 * strings, where language 0 is English, 1 Japanese and 2 Spanish. The strings are compared whole,
 * so spaces, tabs and mnemonics count too.
 */
#include <string>

#include <gtest/gtest.h>

#include "quick/window/command_prompts.h"

namespace mv::quick {
namespace {

// A prompt is split at its first line break only: "One\nTwo\nThree" gives the status "One" and the
// tooltip "Two\nThree". Without a break all of it is status, and a tooltip ends after 79
// characters.
TEST(CommandPromptsTest, SplitRules) {
    const std::string hundred(100, 'x');
    // Each kana takes 3 bytes in UTF-8, so this is 237 bytes. A cut at 79 bytes would keep 26 kana
    // and one stray byte of the next.
    const std::string kana79 = [] {
        std::string text;
        for (int i = 0; i < 79; ++i) text += "あ";
        return text;
    }();
    const struct {
        std::string prompt;
        std::string status;
        std::string tooltip;
    } cases[] = {
        {"\nX", "", "X"},
        {"Status only", "Status only", ""},
        {"One\nTwo\nThree", "One", "Two\nThree"},
        {"S\n" + hundred, "S", hundred.substr(0, 79)},
        {"\n" + kana79 + "いう", "", kana79},  // cut by characters, not bytes
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PromptStatus(c.prompt), c.status) << c.prompt;
        EXPECT_EQ(PromptTooltip(c.prompt), c.tooltip) << c.prompt;
    }
}

// An unknown id gives two empty texts, and a known one may lack either half. The Japanese idle
// message is one wide space, not an empty string.
TEST(CommandPromptsTest, TableRowsByLanguage) {
    const struct {
        int id;
        int language;
        const char* status;
        const char* tooltip;
    } cases[] = {
        {kEngineChooserButtonId, 0, "", "Choose Translation Engine"},
        {kEngineOptionsControlId, 1, "", "翻訳エンジンの詳細を指定します。"},
        {kIdleMessageId, 0, "For Help, press F1", ""},
        {kIdleMessageId, 1, "\u3000", ""},
        {kIdleMessageId, 2, "Para ir a Ayuda, presione F1", ""},
        {5004, 1, "選択されている語句を、編集中文書でロードされている辞書から辞書引きします", "辞書引き"},
        {5100, 0, "Add the selected word to the given User Dictionary", "Add Word to UD"},
        {5198, 2, "Agrega la palabra seleccionada al Diccionario de usuario asignado", "Agregar Palabra al DU"},
        {5199, 0, "", ""},
        {5013, 2, "Clear all text", ""},
        {57604, 1, "編集中文書を新しい名前で保存します", ""},
        {1234, 0, "", ""},
        {57681, 7, "Switch back to the previous window pane", ""},  // unknown language: English
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusText(c.id, c.language), c.status) << c.id << "/" << c.language;
        EXPECT_EQ(TooltipText(c.id, c.language), c.tooltip) << c.id << "/" << c.language;
    }
}

// An error shows only while an engine is loaded: it replaces the texts of states 1 and 2, but
// state 0 keeps "No Translation Engine".
TEST(CommandPromptsTest, EngineStateTexts) {
    const struct {
        int state;
        bool error;
        const char* text[3];
    } cases[] = {
        {0, false, {"No Translation Engine", "翻訳エンジンアンロード", "No hay máquina de traducción"}},
        {1, false, {"Idle", "待機中", "Inactivo"}},
        {2, false, {"Translating...", "翻訳中...", "Traduciendo..."}},
        {1, true, {"Error", "エラー", "Error"}},
        {2, true, {"Error", "エラー", "Error"}},
        {0, true, {"No Translation Engine", "翻訳エンジンアンロード", "No hay máquina de traducción"}},
    };
    for (const auto& c : cases) {
        for (int language = 0; language < 3; ++language) {
            EXPECT_EQ(EngineStateText(c.state, c.error, language), c.text[language]) << c.state << c.error << language;
        }
    }
}

}  // namespace
}  // namespace mv::quick

#include "quick/window/undo_menu_text.h"

namespace mv::quick {
namespace {

// Word order depends on the language: English and Spanish put the verb before the command's name,
// Japanese puts the name first and the mnemonic in brackets. With UndoCommand::None the name is
// empty but the space before the tab stays, as in "&Undo \tCtrl+Z".
TEST(UndoMenuTextTest, ComposedByLanguage) {
    const struct {
        bool redo;
        UndoCommand command;
        int language;
        const char* text;
    } cases[] = {
        {false, UndoCommand::Typing, 0, "&Undo Typing\tCtrl+Z"},
        {false, UndoCommand::Typing, 1, "入力を元に戻す(&U) \tCtrl+Z"},
        {false, UndoCommand::None, 1, "元に戻す(&U) \tCtrl+Z"},
        {false, UndoCommand::None, 0, "&Undo \tCtrl+Z"},
        {true, UndoCommand::Cut, 0, "Re&do Cut\tCtrl+R"},
        {true, UndoCommand::DragAndDrop, 1, "移動を繰り返す(&D) \tCtrl+R"},
        {false, UndoCommand::Paste, 2, "&Deshacer Pegar\tCtrl+Z"},
        {true, UndoCommand::Clear, 2, "Re&hacer Despejar\tCtrl+R"},
    };
    for (const auto& c : cases) {
        // The name is looked up in the same language as the frame around it, so a row fails if
        // either part is wrong.
        EXPECT_EQ(ComposeUndoMenuText(c.redo, UndoCommandName(c.command, c.language), c.language), c.text);
    }
}

}  // namespace
}  // namespace mv::quick
