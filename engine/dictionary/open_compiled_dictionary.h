#pragma once
// Opening compiled dictionary files of either format.

#include <string>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

// Takes over fd. Format 5.0 is tried first, then 4.0 on a duplicate of fd; a
// file of neither format throws CorruptDictionary. No descriptor stays open
// on failure.
Dictionary_EX OpenCompiledDictionary(int fd);

// Opens the file read-only; a file that cannot be opened throws the file
// exception of its errno.
Dictionary_EX OpenCompiledDictionaryFile(const std::string& path);

}  // namespace mv
