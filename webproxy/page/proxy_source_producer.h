#pragma once
// The page's own text read back from the engine's source, one Word token per
// code unit, for the interlinear display to put beside the translation.

#include <string>

#include "engine/pipeline/producer.h"
#include "interfaces/webserver.h"
#include "platform/com/com_ptr.h"

namespace mv::page {

class ProxySourceProducer : public Producer {
public:
    // Holds a reference; null leaves the producer at its end.
    void SetSource(IProxyTranslationSource* source) { source_ = source; }

    // The next code unit of the text as a Word token; when all text is
    // handed out, asks the source for more (which may wait for the engine),
    // and gives EOF once the source has none (and at every later call).
    Token NextToken() override;

private:
    ComPtr<IProxyTranslationSource> source_;
    std::u16string text_;  // what has not been handed out yet begins at position_
    std::size_t position_ = 0;
};

}  // namespace mv::page
