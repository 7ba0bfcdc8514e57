/*
 * Turns a scheme location into a filled tag table, trying the process-wide cache first and running
 * the reader only on a miss. Files and built-in resources take separate paths, but both end in the
 * reader's ReadScheme, which also stores the result in the cache.
 */
#include "engine/pipeline/markup/markup_scheme_loader.h"

#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/location_prefixes.h"
#include "engine/pipeline/markup/markup_error_sink.h"
#include "engine/pipeline/markup/markup_scheme_cache.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"

namespace mv {
namespace {

constexpr long kSevere = 3;

void ReportNotFound(MarkupErrorSink* errors, const std::string& name) {
    if (errors != nullptr) {
        errors->Report(kSevere, markup_error::kSchemeNotFound, ToWide(name));
    }
}

}  // namespace

void LoadMarkupScheme(MarkupSchemeReader& reader, MarkupTags& tags, std::string_view location, TokenTextStore* store,
                      MarkupErrorSink* errors) {
    if (location.empty()) {
        return;
    }
    if (HasBuiltinURLPrefix(location)) {
        LoadBuiltinMarkupScheme(reader, tags, location, store, errors);
        return;
    }
    if (!HasFileURLPrefix(location)) {
        return;
    }
    std::string path(location.substr(kFileURLPrefix.size()));
    if (MarkupSchemeCache::Instance().Find(path, true, tags)) {
        // The table was copied from the cache, so this chain's own text store has to be attached;
        // on a miss ReadScheme does that.
        tags.SetTextStore(store);
        return;
    }
    // A file that cannot be opened reads as an empty scheme; storing it in
    // the cache then finds out whether the file exists at all.
    std::ifstream input;
    try {
        input.open(path, std::ios::in | std::ios::binary);
    } catch (...) {
        ReportNotFound(errors, path);
        return;
    }
    // Called outside the try block so that FileNotFoundException, raised when the result is stored
    // in the cache, reaches the caller.
    reader.ReadScheme(tags, path, true, input, store, errors);
}

void LoadBuiltinMarkupScheme(MarkupSchemeReader& reader, MarkupTags& tags, std::string_view location,
                             TokenTextStore* store, MarkupErrorSink* errors) {
    std::string key = StripBuiltinURLPrefix(location);
    if (MarkupSchemeCache::Instance().Find(key, false, tags)) {
        tags.SetTextStore(store);
        return;
    }
    HMODULE module = ThisModule();
    HRSRC resource = FindResourceA(module, key.c_str(), kMarkupSchemeResourceType);
    // Each step runs only if the one before it succeeded, so the single null check below covers a
    // missing resource, an empty one and a failed load.
    DWORD size = resource != nullptr ? SizeofResource(module, resource) : 0;
    HGLOBAL loaded = size != 0 ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        ReportNotFound(errors, key);
        return;
    }
    try {
        // The length is passed explicitly because resource data need not end in a zero byte.
        std::istringstream input(std::string(static_cast<const char*>(bytes), size));
        reader.ReadScheme(tags, key, false, input, store, errors);
    } catch (...) {
        ReportNotFound(errors, key);
    }
}

}  // namespace mv
