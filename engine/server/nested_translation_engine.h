#pragma once
// The inner engine of a markup chain: translates attribute values with a
// TranslationEngine of its own that has the run's preferences and error
// interface, made once and kept for the chain.

#include <string>

#include "engine/pipeline/markup/markup_error_sink.h"
#include "engine/translator/html_tag_translator_ex.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv {

class TranslationEngine;

class NestedTranslationEngine final : public AttributeValueTranslator {
public:
    NestedTranslationEngine(IDispatch* preferences, IDispatch* errorInterface);
    ~NestedTranslationEngine() override;

    bool Translate(const std::u16string& text, std::u16string& translated) override;

private:
    ComPtr<TranslationEngine> engine_;
};

// A factory for the chain, holding its own references to both objects.
AttributeValueTranslatorFactory MakeNestedEngineFactory(IDispatch* preferences, IDispatch* errorInterface);

// The scheme reader's reports, passed to the client's error interface.
class ErrorInterfaceMarkupSink final : public MarkupErrorSink {
public:
    explicit ErrorInterfaceMarkupSink(IUnknown* errorInterface) : errorInterface_(errorInterface) {}
    void Report(long severity, long code, std::u16string_view argument) override;

private:
    ComPtr<IUnknown> errorInterface_;
};

}  // namespace mv
