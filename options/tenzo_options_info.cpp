#include "options/tenzo_options_info.h"

#include "clientbase/appbase/ui_language.h"

namespace mv::options {

std::string SheetCaption(int uiLanguage) {
    return uiLanguage == 1 ? "マルチリンガル 共通環境設定" : "Tenzo Ruriz Shared Options Editor";
}

std::string TenzoOptionsInfo::DisplayTitle() const { return SheetCaption(client::CurrentUILanguage()); }

int SettleEditorUILanguage() {
    // The framework's rule, then its third language folded into English.
    const int index = client::SettleUILanguage() == client::kUILanguageJapanese ? 1 : 0;
    client::SetCurrentUILanguage(index);
    return index;
}

}  // namespace mv::options
