// The bar's dictionary commands: the word handed to the user-dictionary
// editor, and a text stored for the dictionary bar's look-up.

#include "browserbar/translation_bar.h"
#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace mv::browserbar {

namespace {

constexpr char16_t kUserDictionaryEditor[] = u"PiloTQUserDictEditor2.Application";
constexpr char16_t kQueryProperty[] = u"kIEPropertyQueryString";

}  // namespace

void TranslationBar::RegisterInUserDictionary(const std::u16string& word) {
    // Nothing when the editor cannot be made.
    try {
        ComPtr<IAppletInterface> editor;
        if (FAILED(CreateInstance(std::u16string(kUserDictionaryEditor), CLSCTX_ALL, &editor)) || !editor) return;
        const LONG direction = enginePair_ == u"Japanese to English" ? 1 : 0;
        if (FAILED(editor->Command(direction, Bstr(word).Get()))) return;
        // Asking for its window brings it forward.
        ComPtr<IAppletInterface2> windowed;
        LONG window = 0;
        if (SUCCEEDED(editor.As(&windowed)) && windowed) windowed->GetHwnd(&window);
    } catch (...) {
    }
}

void TranslationBar::StoreQueryText(const std::u16string& text) {
    try {
        InfoServer().SetNamedValue(host_.BrowserWindow(), Bstr(kQueryProperty).Get(), Bstr(text).Get());
    } catch (...) {
    }
}

}  // namespace mv::browserbar
