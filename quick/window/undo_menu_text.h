#pragma once
// The Undo and Redo items' texts: they name the edit they would undo or redo
// in the interface language (0 English, 1 Japanese, 2 Spanish; others count
// as English). Texts are UTF-8.

#include <string>

namespace mv::quick {

// The kinds of edit a pane's undo history records.
enum class UndoCommand { None, Typing, Cut, Clear, Paste, DragAndDrop };

// The edit's name ("Typing", "入力", "escritura" …); empty for None.
std::string UndoCommandName(UndoCommand command, int language);

// Japanese: the name and "を" (when there is a name), the verb, the mnemonic
// and the accelerator; otherwise the verb, the name and the accelerator.
std::string ComposeUndoMenuText(bool redo, const std::string& commandName, int language);

}  // namespace mv::quick
