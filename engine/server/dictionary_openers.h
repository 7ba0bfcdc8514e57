#pragma once
// Where the decoded preferences get their dictionaries and archives from.
// The process has one set of openers; tests install their own.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/archive_services.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv {

class DictionaryOpeners {
public:
    virtual ~DictionaryOpeners() = default;

    // The built-in system dictionary file, beside the engine program (in the
    // folder of the engine's code).
    virtual std::string BuiltInSystemDictionaryPath();
    // A compiled dictionary (".sdej", ".tdej", ".td") of either format:
    // shortcuts are followed and the file is opened read-only. File failures
    // are thrown as FileException and its subclasses.
    virtual Dictionary_EX OpenCompiledDictionary(const std::string& path);
    // A user dictionary through the process's table of open user-dictionary
    // files, modifiable when asked, learning switched on when asked.
    virtual Dictionary_EX OpenUserDictionary(const std::u16string& path, bool modifiable, bool learning);
    // A translation-memory archive under that number.
    virtual ArchiveRepHandle OpenArchive(const std::string& path, std::uint16_t number);
};

// The openers in use; never null.
std::shared_ptr<DictionaryOpeners> CurrentDictionaryOpeners();
// Replaces them (null brings back the built-in ones) and returns the old.
std::shared_ptr<DictionaryOpeners> InstallDictionaryOpeners(std::shared_ptr<DictionaryOpeners> openers);

}  // namespace mv
