#pragma once
// What the engine's scanning facets share: the client's source as an
// ITranslationSource, and the sentence-end search the preferences call for.

#include <cstdint>
#include <string>

#include "engine/server/decore_prefs_access.h"
#include "engine/server/nested_translation_engine.h"
#include "engine/translator/eos_detector.h"
#include "interfaces/engine.h"

namespace mv {

// The object's ITranslationSource; E_FAIL thrown when it has none.
ComPtr<ITranslationSource> QueryTranslationSource(IUnknown* object);

// The sentence-end finder of the preferences: HTML, SGML with the scheme of
// the preferred document type, or plain English.
class SentenceEndSearch {
public:
    SentenceEndSearch(IDispatch* preferences, IUnknown* errorInterface);

    FoundSentence Find(Producer& source, std::uint32_t startFrom);

private:
    DecorePrefsAccess preferences_;
    TranslationSettings settings_;
    ErrorInterfaceMarkupSink schemeErrors_;
    bool html_ = false;
    bool sgml_ = false;
    std::string schemeLocation_;
};

}  // namespace mv
