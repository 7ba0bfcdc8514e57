/*
 * Recognises SGML file names and reads a document's type through a producer over the client's
 * source, caching it under a mutex for later calls.
 */
#include "engine/server/merovance_sgml_document.h"

#include "engine/pipeline/markup/doc_type_reader.h"
#include "engine/server/com_entry_point.h"

namespace mv {

bool IsSGMLFileName(std::u16string_view fileName) {
    // The search for a dot starts after the last separator, so "a.sgm/readme" has no extension.
    const std::size_t folder = fileName.find_last_of(u"/\\:");
    const std::u16string_view name = folder == std::u16string_view::npos ? fileName : fileName.substr(folder + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    std::u16string extension(name.substr(dot));
    for (char16_t& c : extension) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return extension == u".sgm" || extension == u".sgml";
}

// generator_ is declared before producer_, so it is already constructed when the producer gets its
// address.
MerovanceSGMLDocument::MerovanceSGMLDocument(IUnknown* source)
    : producer_(std::make_unique<ProducerFromITranslationSource>(source, &generator_)) {}

MerovanceSGMLDocument::~MerovanceSGMLDocument() = default;

HRESULT MerovanceSGMLDocument::GetDocType(BSTR* publicDocTypeID) {
    if (!publicDocTypeID) return E_POINTER;
    *publicDocTypeID = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        std::lock_guard guard(mutex_);
        // The flag, not the text, tells whether the read is done, so an empty type is cached too.
        if (!read_) {
            docType_ = ReadDocumentType(*producer_, generator_);
            read_ = true;
        }
        *publicDocTypeID = SysAllocStringLen(docType_.data(), static_cast<UINT>(docType_.size()));
        return *publicDocTypeID ? S_OK : E_OUTOFMEMORY;
    });
}

}  // namespace mv
