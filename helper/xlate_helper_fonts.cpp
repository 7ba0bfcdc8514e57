// XlateHelper: code pages and fonts of the languages of a pair. The
// languages come from the description the pair resolves to, not from the
// held engine.

#include "helper/fonts_and_code_pages.h"
#include "helper/helper_engine_access.h"
#include "helper/xlate_helper.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::helper {

namespace {

// A pair for which no engine can be located gives an empty specification, which the callers test
// with IsEmpty. Other exceptions pass through to the callers' own handlers.
EngineSpecification Resolve(const std::vector<std::string>& configurations, BSTR pair) {
    try {
        return ResolveEngineSpecification(configurations, ToNarrow(BstrView(pair), CP_ACP));
    } catch (const TranslationEngineLocatorCreationError&) {
        return {};
    }
}

std::string Narrow(const std::u16string& text) { return ToNarrow(text, CP_ACP); }

// Detach gives the BSTR to the caller, who must free it or pass it on to the client.
BSTR FaceText(const LogFont& font) { return Bstr(std::u16string_view(ToWide(font.faceName, CP_ACP))).Detach(); }

}  // namespace

// Both code pages are 0 when the pair resolves to nothing. Apart from null pointers, failures are
// not reported: the result is S_OK, and an output not yet reached keeps its 0.
HRESULT XlateHelper::GetNeedCodePage(BSTR bstrPair, LONG* nSource, LONG* nTarget) {
    if (!nSource || !nTarget) return E_POINTER;
    *nSource = 0;
    *nTarget = 0;
    try {
        const EngineSpecification specification = Resolve(configurations_, bstrPair);
        if (specification.IsEmpty()) return S_OK;
        *nSource = LanguageCodePage(Narrow(specification.SourceLanguage()));
        *nTarget = LanguageCodePage(Narrow(specification.TargetLanguage()));
    } catch (...) {
        SetErrorInfo(0, nullptr);
    }
    return S_OK;
}

// Resolves the pair and names the default font of each of its two languages. If the pair resolves
// to nothing, both names come from a default-constructed LogFont.
HRESULT XlateHelper::GetDefaultFontName(BSTR bstrPair, BSTR* bstrSource, BSTR* bstrTarget) {
    if (!bstrSource || !bstrTarget) return E_POINTER;
    LogFont source;
    LogFont target;
    try {
        const EngineSpecification specification = Resolve(configurations_, bstrPair);
        if (!specification.IsEmpty()) {
            FontSystem& fonts = CurrentFontSystem();
            const std::string sourceLanguage = Narrow(specification.SourceLanguage());
            const std::string targetLanguage = Narrow(specification.TargetLanguage());
            source = DefaultFontForLanguage(fonts, sourceLanguage);
            target = DefaultFontForLanguage(fonts, targetLanguage);
        }
    } catch (...) {
        SetErrorInfo(0, nullptr);
        // The source font may already be set when the target's look-up throws. Resetting both
        // keeps the client from getting one real name beside one default.
        source = LogFont();
        target = LogFont();
    }
    *bstrSource = FaceText(source);
    *bstrTarget = FaceText(target);
    return S_OK;
}

// The pair plays no part: source and target both get the application's font and its point size.
HRESULT XlateHelper::GetAppFontInfo(BSTR /*bstrPair*/, BSTR* bstrSource, BSTR* bstrTarget, INT* nSource,
                                    INT* nTarget) {
    if (!bstrSource || !bstrTarget || !nSource || !nTarget) return E_POINTER;
    FontSystem& fonts = CurrentFontSystem();
    const LogFont font = ApplicationFont(fonts);
    // LogFont holds a height, whereas the client is given points, so the height is converted
    // through the same font system. Each name is then made by its own FaceText call, since the
    // client must be able to free the two BSTRs separately.
    const int size = FontPointSize(fonts, font.height);
    *bstrSource = FaceText(font);
    *bstrTarget = FaceText(font);
    *nSource = size;
    *nTarget = size;
    return S_OK;
}

}  // namespace mv::helper
