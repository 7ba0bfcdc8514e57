/*
 * Classifies dictionary locations by extension and opens a single dictionary accordingly.
 * OpenDictionaryFile is the centre: user dictionaries are numbered from the caller's counter,
 * system and technical ones may get a learning weights file, and other kinds are refused. Its
 * errors are rethrown with the path that was asked for. The two Check functions run the same
 * classification to test a name and keep nothing open, and ReverseUserDictionaryOrder rearranges a
 * list before it is opened.
 */
#include "engine/server/dictionary_loading.h"

#include <cstdio>

#include "engine/base/location_prefixes.h"
#include "engine/base/stdfile.h"
#include "engine/server/dictionary_openers.h"
#include "engine/server/engine_exceptions.h"
#include "engine/server/translation_error_helper.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"

namespace mv {

namespace {

constexpr LONG kSeverityWarning = 2;
constexpr LONG kCodeLearningFileFailed = 16;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, so the result does not depend on the locale.
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Rethrows the current FileException with the path that was asked for.
[[noreturn]] void RethrowFileExceptionFor(const std::string& path) {
    // Must be called from inside a catch handler, since a bare throw needs a current exception.
    // The specific types come before FileException so that each leaves with its own type and,
    // where kept, its error number.
    try {
        throw;
    } catch (const CorruptDictionary&) {
        throw CorruptDictionary(path.c_str());
    } catch (const OldUnsupportedFormatDictionary&) {
        throw OldUnsupportedFormatDictionary(path.c_str());
    } catch (const MultiStreamFile::FileNotFoundException& e) {
        throw MultiStreamFile::FileNotFoundException(path.c_str(), e.ErrorNumber());
    } catch (const FileException& e) {
        throw FileException(path, e.ErrorNumber(), e.OsError());
    } catch (HRESULT result) {
        // A locked file becomes a FileException naming the path; other HRESULTs pass through
        // unchanged.
        if (result == STG_E_LOCKVIOLATION) throw FileException(path, 0);
        throw;
    }
}

void AttachLearningFile(const Dictionary_EX& dictionary, const std::string& path, const char* location,
                        IUnknown* errorInterface) {
    try {
        // No learning interface means no weights file and no warning.
        if (auto* learning = dictionary.GetLearningInterface(false))
            learning->SetStatsFile(MakeLearningWeightsFileName(path, location).c_str());
    } catch (...) {
        // The dictionary still works, only without remembered weights.
        try {
            ITranslationErrorHelper(errorInterface).ReportError(kSeverityWarning, kCodeLearningFileFailed);
        } catch (...) {
        }
    }
}

}  // namespace

// The fixed name ends in ".sdej", so KindOfDictionary classifies the result as a system
// dictionary, prefix included.
std::string BuiltInSystemDictionaryLocation() {
    return std::string(kBuiltinURLPrefix) + std::string(kBuiltInSystemDictionaryName);
}

std::string_view PathExtension(std::string_view path) {
    // The component is isolated first so that a dot in a folder name does not count: "C:\a.b\file"
    // has no extension. The result points into the caller's text and must not outlive it.
    const std::size_t separator = path.find_last_of("/\\");
    const std::string_view last = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : last.substr(dot);
}

DictionaryKind KindOfDictionary(std::string_view path) {
    const std::string_view extension = PathExtension(path);
    struct Row {
        const char* extension;
        DictionaryKind kind;
    };
    // The whole extension must match, so the order of the rows does not matter.
    static constexpr Row kRows[] = {
        {".sdej", DictionaryKind::kSystem},   {".tdej", DictionaryKind::kTechnical},
        {".td", DictionaryKind::kTechnical},  {".mvuej", DictionaryKind::kUser},
        {".tmaej", DictionaryKind::kArchive}, {".tma", DictionaryKind::kArchive},
        {".sd", DictionaryKind::kOlderSystem},
    };
    for (const Row& row : kRows)
        if (EqualsIgnoringAsciiCase(extension, row.extension)) return row.kind;
    return DictionaryKind::kOther;
}

std::string FileURLToPath(std::string_view location) {
    if (HasFileURLPrefix(location)) location.remove_prefix(kFileURLPrefix.size());
    return std::string(location);
}

std::string MakeFileURL(std::string_view path) {
    if (HasFileURLPrefix(path)) return std::string(path);
    return std::string(kFileURLPrefix) + std::string(path);
}

std::string MakeLearningWeightsFileName(const std::string& path, const std::string& location) {
    constexpr std::size_t kMaxCopied = 256;
    std::string name = path.substr(0, kMaxCopied);
    auto cutAtLast = [&name](char c) {
        const std::size_t at = name.rfind(c);
        if (at != std::string::npos) name.resize(at);
    };
    auto keepAfterLast = [&name](const char* characters) {
        const std::size_t at = name.find_last_of(characters);
        if (at != std::string::npos) name.erase(0, at + 1);
    };
    // For "C:\Dicts\med.v2.tdej" the steps leave "C:\Dicts\med.v2", "\Dicts\med.v2", "med.v2" and
    // "med", giving "med- Weights.xml".
    cutAtLast('.');
    keepAfterLast(":");
    keepAfterLast("\\/");
    cutAtLast('.');
    name += "- Weights.xml";
    // Creates only the last folder level, so its parent must already exist. The call also fails
    // when the folder is there, which is the normal case after the first use.
    CreateDirectoryA(location.c_str(), nullptr);
    return PathBuffer::Join(location.c_str(), name.c_str()).c_str();
}

Dictionary_EX OpenDictionaryFile(const std::string& path, const char* location, IUnknown* errorInterface,
                                 std::uint16_t& counter) {
    const std::shared_ptr<DictionaryOpeners> openers = CurrentDictionaryOpeners();
    try {
        const DictionaryKind kind = KindOfDictionary(path);
        if (kind == DictionaryKind::kUser) {
            const bool withLocation = location != nullptr;
            // The location only switches two flags on here; the directory itself is not passed to
            // the opener.
            Dictionary_EX dictionary = openers->OpenUserDictionary(ToWide(path, CP_ACP), withLocation, withLocation);
            // Counted after the opening succeeded, so a failed one uses up no number. A counter of
            // 10000 gives 10001.
            ++counter;
            dictionary.Get()->SetDictionaryNumber(counter);
            return dictionary;
        }
        // Archives, older system dictionaries and unknown extensions end here. The handler below
        // catches this exception too and rethrows it with the same path.
        if (kind != DictionaryKind::kSystem && kind != DictionaryKind::kTechnical) throw FileException(path, 0);
        Dictionary_EX dictionary = openers->OpenCompiledDictionary(path);
        if (location) AttachLearningFile(dictionary, path, location, errorInterface);
        return dictionary;
    } catch (const FileException&) {
        RethrowFileExceptionFor(path);
    } catch (HRESULT) {
        RethrowFileExceptionFor(path);
    }
}

Dictionary_EX OpenDefaultSystemDictionary(const char16_t* location) {
    std::uint16_t counter = 10000;
    // Kept in a named local because the pointer passed below must stay valid during the call. A
    // null location stays null, whereas an empty one is passed on as an empty text.
    const std::string narrowLocation = location ? ToNarrow(location, CP_ACP) : std::string();
    return OpenDictionaryFile(CurrentDictionaryOpeners()->BuiltInSystemDictionaryPath(),
                              location ? narrowLocation.c_str() : nullptr, nullptr, counter);
}

void CheckDictionaryOpens(std::string name) {
    std::string path = FileURLToPath(StripBuiltinURLPrefix(name));
    const std::shared_ptr<DictionaryOpeners> openers = CurrentDictionaryOpeners();
    // Changing the name along with the path makes the archive test below fail, so the system
    // dictionary goes on to the plain file test.
    if (KindOfDictionary(name) == DictionaryKind::kSystem) {
        path = openers->BuiltInSystemDictionaryPath();
        name = BuiltInSystemDictionaryLocation();
    }
    if (KindOfDictionary(name) == DictionaryKind::kArchive) {
        openers->OpenArchive(path, 1000);  // opened and released at once
        return;
    }
    // Shows only that the file can be opened for reading; its contents are not looked at.
    std::FILE* file = OpenFile(path.c_str(), "rb");
    if (!file) throw FileException(path, 0);
    std::fclose(file);
}

void CheckDictionaryOpensAsDictionary(std::string name, IUnknown* errorInterface) {
    std::string path = FileURLToPath(name);
    const std::shared_ptr<DictionaryOpeners> openers = CurrentDictionaryOpeners();
    if (KindOfDictionary(path) == DictionaryKind::kSystem) {
        path = openers->BuiltInSystemDictionaryPath();
        name = BuiltInSystemDictionaryLocation();
    }
    if (KindOfDictionary(name) == DictionaryKind::kArchive) {
        openers->OpenArchive(path, 1000);  // opened and released at once
        return;
    }
    // A throwaway counter: the number it gives a user dictionary is not kept.
    std::uint16_t counter = 10000;
    OpenDictionaryFile(path, nullptr, errorInterface, counter);  // released at once
}

void ReverseUserDictionaryOrder(std::vector<std::string>& list) {
    auto isMoved = [](const std::string& entry) {
        return !HasBuiltinURLPrefix(entry) && KindOfDictionary(entry) == DictionaryKind::kUser;
    };
    std::vector<std::string> users;
    // Collects the movable entries in order, to be handed out from the back. With user entries A,
    // B, C and a technical T, the list A, T, B, C becomes C, T, B, A.
    for (const std::string& entry : list) {
        if (isMoved(entry)) users.push_back(entry);
    }
    for (std::string& entry : list) {
        // Each place is tested before it is overwritten, so this loop finds as many places as
        // entries were collected, and users is not empty when back is called.
        if (!isMoved(entry)) continue;
        entry = std::move(users.back());
        users.pop_back();
    }
}

}  // namespace mv
