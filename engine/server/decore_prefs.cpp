/*
 * Turns a preferences object into one decoded record of opened dictionaries, archives, options and
 * input kind. Build works on a local record: LoadDictionaries opens the listed entries in order,
 * then the opened lists are copied into the settings and the options decoded. Each entry's
 * extension decides how it is opened, and its name and number are noted in two parallel lists. A
 * failure that throws leaves the caller without a record, while warnings let loading go on.
 */
#include "engine/server/decore_prefs.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/base/dictionary_services.h"
#include "engine/base/location_prefixes.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/dictionary_openers.h"
#include "engine/server/engine_exceptions.h"
#include "engine/server/engine_identity.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/translation_error_helper.h"
#include "platform/win32/codepage.h"
#include "platform/win32/files.h"

namespace mv {

namespace {

constexpr LONG kSeverityWarning = 2;
constexpr LONG kCodeOlderSystemDictionary = 32;
// OpenDictionaryFile increments before use, so the first user dictionary opened gets 10001.
constexpr std::uint16_t kFirstNumberCounter = 10000;

std::string NarrowPreference(const PrefsInterfaceWrapper& preferences, const char16_t* name) {
    return ToNarrow(preferences.GetPreferenceOrEmpty(name), CP_ACP);
}

// The learning directory, or none when learning is off.
std::optional<std::string> LearningLocation(const PrefsInterfaceWrapper& preferences) {
    // atoi gives 0 for empty or non-numeric text, so an unset value means learning is off.
    if (std::atoi(NarrowPreference(preferences, u"UseLearning").c_str()) == 0) return std::nullopt;
    const std::string directory = FileURLToPath(NarrowPreference(preferences, u"LearningDirectory"));
    if (directory.empty()) throw UseLearningButNoLearningDirectorySpecified();
    constexpr DWORD kBufferSize = 260;
    char full[kBufferSize];
    const DWORD length = GetFullPathNameA(directory.c_str(), kBufferSize, full, nullptr);
    // The directory must already equal its resolved form: a relative path, or one with ".." parts
    // or forward slashes, comes back changed and is refused. A length of 260 or more means the
    // buffer was too small.
    if (length == 0 || length >= kBufferSize || directory != full)
        throw LearningDirectoryNotFullPath(directory.c_str());
    return directory;
}

// Swallows whatever the reporting throws, because a warning must not stop the loading.
void Warn(IUnknown* errorInterface, LONG code) {
    try {
        ITranslationErrorHelper(errorInterface).ReportError(kSeverityWarning, code);
    } catch (...) {
    }
}

}  // namespace

void DecorePrefs::LoadDictionaries(const PrefsInterfaceWrapper& preferences, IUnknown* errorInterface) {
    dictionaries.clear();
    archives.clear();
    mangledNames.clear();
    dictionaryNumbers.clear();

    const std::optional<std::string> location = LearningLocation(preferences);
    std::uint16_t counter = kFirstNumberCounter;
    int systemDictionaries = 0;
    const std::shared_ptr<DictionaryOpeners> openers = CurrentDictionaryOpeners();
    std::vector<std::string> list = DictionaryListPrefs::GetDictionaryListFromPreferences(preferences);
    // Must come before the loop, because the opening order gives user dictionaries their numbers.
    if constexpr (engine_line::kUserDictionariesReversed) ReverseUserDictionaryOrder(list);

    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& entry = list[i];
        const bool builtIn = HasBuiltinURLPrefix(entry);
        std::string path = builtIn ? StripBuiltinURLPrefix(entry) : FileURLToPath(entry);

        // Appending "ej" turns "x.sd" into "x.sdej", so the kind taken again below is the system
        // one.
        if (KindOfDictionary(path) == DictionaryKind::kOlderSystem) {
            path += "ej";
            Warn(errorInterface, kCodeOlderSystemDictionary);
        }
        const DictionaryKind kind = KindOfDictionary(path);
        if (kind == DictionaryKind::kArchive) {
            // The number follows the list position, not a count of archives: an archive at
            // position 3 gets kFirstArchiveNumber + 3.
            const auto number = static_cast<std::uint16_t>(kFirstArchiveNumber + i);
            archives.push_back(openers->OpenArchive(path, number));
            mangledNames.push_back(MakeFileURL(path));
            dictionaryNumbers.push_back(number);
            continue;
        }

        std::string name = MakeFileURL(path);
        if (kind == DictionaryKind::kSystem) {
            // Every system entry opens the built-in dictionary under one shared name, so the count
            // is what reveals a second one after the loop.
            path = openers->BuiltInSystemDictionaryPath();
            name = BuiltInSystemDictionaryLocation();
            ++systemDictionaries;
        }
        const bool withoutLocation = builtIn && kind == DictionaryKind::kUser;
        // Null means no learning for this dictionary.
        const char* learning = (!withoutLocation && location) ? location->c_str() : nullptr;
        dictionaries.push_back(OpenDictionaryFile(path, learning, errorInterface, counter));

        // A repeated dictionary stays in dictionaries but gets no second name or number. Prefixes
        // are already evened out, so the builtin and file forms of one path count as the same.
        if (std::find(mangledNames.begin(), mangledNames.end(), name) != mangledNames.end()) continue;
        const std::uint32_t number = dictionaries.back().DictionaryNumber();
        if (std::find(dictionaryNumbers.begin(), dictionaryNumbers.end(), number) != dictionaryNumbers.end()) {
            if (kind == DictionaryKind::kSystem) throw TooManySystemDictionariesSpecified();
            throw MoreThanOneTDWithSameIDSpecified();
        }
        mangledNames.push_back(std::move(name));
        dictionaryNumbers.push_back(number);
    }

    if (!allowNoSystemDictionary && systemDictionaries == 0) throw NoSystemDictionarySpecified();
    if (systemDictionaries > 1) throw TooManySystemDictionariesSpecified();
    dictionariesLoaded = true;
}

DecorePrefs DecorePrefs::Build(const PrefsInterfaceWrapper& preferences, IUnknown* errorInterface,
                               bool allowNoSystemDictionary) {
    DecorePrefs record;
    record.allowNoSystemDictionary = allowNoSystemDictionary;
    record.html = preferences.GetBoolPreference(u"HTML");
    record.sgml = preferences.GetBoolPreference(u"SGML");
    if (record.html) record.htmlBaseURL = preferences.GetPreferenceOrEmpty(u"HTMLBaseURL");

    if (!record.dictionariesLoaded) record.LoadDictionaries(preferences, errorInterface);
    TranslationSettings settings;
    // Loading must come first, since the settings take copies of the opened lists.
    settings.dictionaries = record.dictionaries;
    settings.archives = record.archives;
    settings.DecodeOptions(preferences);
    record.settings = std::move(settings);

    record.sgmlPublicDocType = preferences.GetPreferenceOrEmpty(u"SGMLPublicDocTypeID");
    return record;
}

}  // namespace mv
