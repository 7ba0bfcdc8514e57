#pragma once
// The decoded form of a preferences object: its dictionaries and archives
// opened, its options decoded, its input kind known. Built once per change of
// the object and shared read-only by every translation that uses it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/archive_services.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/server/translation_settings.h"
#include "platform/com/unknown.h"

namespace mv {

class PrefsInterfaceWrapper;

struct DecorePrefs {
    bool dictionariesLoaded = false;
    std::vector<Dictionary_EX> dictionaries;  // in list order, repeats included
    std::vector<ArchiveRepHandle> archives;
    // One entry per distinct dictionary or archive, in parallel.
    std::vector<std::string> mangledNames;
    std::vector<std::uint32_t> dictionaryNumbers;
    bool allowNoSystemDictionary = false;
    bool html = false;
    bool sgml = false;
    std::u16string htmlBaseURL;
    TranslationSettings settings;
    std::u16string sgmlPublicDocType;

    // Opens the listed dictionaries, archives and learning location. Throws
    // the failure types of engine_exceptions.h, file exceptions and HRESULTs;
    // warnings go to the error interface (may be null).
    void LoadDictionaries(const PrefsInterfaceWrapper& preferences, IUnknown* errorInterface);

    // The whole record for the preferences; throws what the loading throws.
    static DecorePrefs Build(const PrefsInterfaceWrapper& preferences, IUnknown* errorInterface,
                             bool allowNoSystemDictionary);
};

}  // namespace mv
