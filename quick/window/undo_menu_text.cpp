/*
 * Composes the caption of an Undo or Redo item from a table of edit names and a pair of verb
 * texts, both indexed by the same language column.
 */
#include "quick/window/undo_menu_text.h"

namespace mv::quick {
namespace {

int LanguageIndex(int language) { return language >= 0 && language <= 2 ? language : 0; }

// Rows follow the order of UndoCommand, whose value is the row index; a new command needs its row
// at the same place.
const char* const kNames[][3] = {
    {"", "", ""},
    {"Typing", "入力", "escritura"},
    {"Cut", "切り取り", "Cortar"},
    {"Clear", "削除", "Despejar"},
    {"Paste", "貼り付け", "Pegar"},
    {"Drag and Drop", "移動", "Arrastrar y Soltar"},
};

struct ItemTexts {
    const char* verb[3];
    const char* mnemonic;
    const char* accelerator;
};
const ItemTexts kUndo{{"&Undo ", "元に戻す", "&Deshacer "}, "(&U) ", "\tCtrl+Z"};
const ItemTexts kRedo{{"Re&do ", "繰り返す", "Re&hacer "}, "(&D) ", "\tCtrl+R"};

}  // namespace

std::string UndoCommandName(UndoCommand command, int language) {
    return kNames[static_cast<int>(command)][LanguageIndex(language)];
}

std::string ComposeUndoMenuText(bool redo, const std::string& commandName, int language) {
    const ItemTexts& item = redo ? kRedo : kUndo;
    const int index = LanguageIndex(language);
    if (index == 1) {
        std::string text = commandName.empty() ? std::string() : commandName + "を";
        // Only Japanese uses the separate mnemonic, as its verbs contain no "&": Typing gives
        // "入力を元に戻す(&U) " before the accelerator.
        return text + item.verb[1] + item.mnemonic + item.accelerator;
    }
    return std::string(item.verb[index]) + commandName + item.accelerator;
}

}  // namespace mv::quick
