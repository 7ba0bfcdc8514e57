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

}  // namespace mv
