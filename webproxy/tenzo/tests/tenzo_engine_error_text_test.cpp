// The multilingual line's engine error texts: the add-in line's table with
// the row of code 36, whose Japanese text shows no argument.

#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "platform/com/variant.h"
#include "webproxy/engine/engine_error_text.h"

namespace mv::webproxy {
namespace {

TEST(TenzoEngineErrorTextTest, Code36IsTheInternalErrorInEachLanguage) {
    struct Case {
        int language;
        const char* text;
    };
    const Case cases[] = {
        {client::kUILanguageEnglish, "Internal Translation Engine error - [x]."},
        {client::kUILanguageJapanese, "翻訳エンジンの内部エラーです。ユーザ権限がない可能性があります。"},
        {client::kUILanguageSpanish, "Error interno de Máquina de Traducción - [x]."},
    };
    Variant argument(std::u16string_view(u"x"));
    Variant none;
    for (const Case& c : cases) {
        client::SetCurrentUILanguage(c.language);
        EXPECT_EQ(c.text, EngineErrorText(36, argument, none, none, none, u"summary")) << c.language;
    }
    client::SetCurrentUILanguage(client::kUILanguageEnglish);
    // A code of neither table still takes the unknown-code row.
    EXPECT_NE(std::string::npos, EngineErrorText(37, argument, none, none, none, u"summary").find("#37"));
}

}  // namespace
}  // namespace mv::webproxy
