#pragma once
// Exceptions of user dictionary files.

#include "engine/base/file_exceptions.h"

namespace mv {

// An entry stream ends before its record does.
class UDEntryBadFormatException : public FileException {
public:
    UDEntryBadFormatException() noexcept : FileException(nullptr, 0) {}
};

// A user dictionary file holds values no writer produces.
class CorruptUDFile : public FileException {
public:
    explicit CorruptUDFile(const char* fileName = nullptr) noexcept : FileException(fileName, 0) {}
};

// The header names another version of the file format.
class WrongFileVersion {};
// The header names another language pair.
class WrongLanguagePair {};
// An entry to be stored fails its check.
class InvalidEntry {};
// An equal entry is already stored.
class NonUniqueEntry {};

}  // namespace mv
