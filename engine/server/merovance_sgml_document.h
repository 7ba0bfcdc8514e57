#pragma once
// An SGML file as the file analyzer hands it out: it tells the public
// identifier of the document type the file declares, read from the client's
// source on the first request and kept.

#include <memory>
#include <mutex>
#include <string>

#include "engine/pipeline/client/producer_from_translation_source.h"
#include "engine/pipeline/token_id_generator.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

// Whether a file name ends in ".sgm" or ".sgml", in any case.
bool IsSGMLFileName(std::u16string_view fileName);

class MerovanceSGMLDocument final : public atl::DispatchObject<atl::DispatchImpl<IMerovanceSGMLDocument>> {
public:
    // The source is kept, not read.
    explicit MerovanceSGMLDocument(IUnknown* source);

    // A failed read keeps nothing, so the next call reads again.
    HRESULT GetDocType(BSTR* publicDocTypeID) override;

private:
    ~MerovanceSGMLDocument() override;

    std::mutex mutex_;
    TokenIdGenerator generator_;
    std::unique_ptr<ProducerFromITranslationSource> producer_;
    std::u16string docType_;
    bool read_ = false;
};

}  // namespace mv
