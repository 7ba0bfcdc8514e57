/*
 * Supplies a markup chain with an engine for attribute values and with a sink for its error
 * reports. The factory captures the preferences and the error interface, and each call to it
 * builds an engine that is given both. That engine then translates one value per call, passing
 * text in and out as BSTRs.
 */
#include "engine/server/nested_translation_engine.h"

#include "engine/server/translation_engine.h"
#include "engine/server/translation_error_helper.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv {

NestedTranslationEngine::NestedTranslationEngine(IDispatch* preferences, IDispatch* errorInterface)
    : engine_(MakeComObject<TranslationEngine>()) {
    engine_->put_Preferences(preferences);
    engine_->put_ErrorInterface(errorInterface);
}

NestedTranslationEngine::~NestedTranslationEngine() = default;

// On a failed status or a null result the caller's string stays as it was.
bool NestedTranslationEngine::Translate(const std::u16string& text, std::u16string& translated) {
    Bstr source(std::u16string_view{text});
    Bstr result;
    const HRESULT status =
        static_cast<ITranslationEngine3*>(engine_.Get())->Translate(source.Get(), result.ReleaseAndGetAddressOf());
    if (FAILED(status) || !result.Get()) return false;
    translated = result.Str();
    return true;
}

AttributeValueTranslatorFactory MakeNestedEngineFactory(IDispatch* preferences, IDispatch* errorInterface) {
    ComPtr<IDispatch> heldPreferences(preferences);
    ComPtr<IDispatch> heldErrors(errorInterface);
    return [heldPreferences, heldErrors]() -> std::unique_ptr<AttributeValueTranslator> {
        try {
            return std::make_unique<NestedTranslationEngine>(heldPreferences.Get(), heldErrors.Get());
        } catch (...) {
            // A construction that throws becomes a null pointer, so the user of the factory has to
            // test what it returns.
            return nullptr;
        }
    };
}

void ErrorInterfaceMarkupSink::Report(long severity, long code, std::u16string_view argument) {
    try {
        Variant text(argument);
        ITranslationErrorHelper(errorInterface_.Get()).ReportError(severity, code, &text);
    } catch (...) {
        // A report that cannot be delivered is dropped.
    }
}

}  // namespace mv
