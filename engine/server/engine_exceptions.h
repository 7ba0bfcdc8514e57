#pragma once
// Failures the engine's entry points tell apart (see com_entry_point.h). All
// are thrown by value and caught by reference.

#include <cstring>
#include <string>

#include "engine/base/file_exceptions.h"
#include "engine/pipeline/user_canceled_exception.h"
#include "platform/win32/types.h"

namespace mv {

// Thrown by a component that has already told the client's ITranslationError
// about its failure: never reported twice, returned as E_FAIL.
inline constexpr HRESULT E_ALREADY_REPORTED = static_cast<HRESULT>(0x80040265u);

// Severities of the engine's reports.
inline constexpr LONG kSeverityCanceled = 2;
inline constexpr LONG kSeverityError = 3;
inline constexpr LONG kSeverityMissingCodePage = 4;

// A dictionary in a format too old to read.
class OldUnsupportedFormatDictionary : public FileException {
public:
    explicit OldUnsupportedFormatDictionary(const char* fileName = nullptr) noexcept : FileException(fileName, 0) {}
};

// A user-dictionary file that does not exist.
class MultiStreamFile {
public:
    class FileNotFoundException : public FileException {
    public:
        explicit FileNotFoundException(const char* fileName = nullptr, std::int32_t errorNumber = 0) noexcept
            : FileException(fileName, errorNumber) {}
    };
};

// Dictionary settings that cannot be used.
class NoSystemDictionarySpecified {};
class TooManySystemDictionariesSpecified {};
class MoreThanOneTDWithSameIDSpecified {};
class UseLearningButNoLearningDirectorySpecified {};

class LearningDirectoryNotFullPath {
public:
    static constexpr std::size_t kMaxLength = 260;

    explicit LearningDirectoryNotFullPath(const char* directory) noexcept {
        directory_[0] = '\0';
        if (directory) {
            std::strncpy(directory_, directory, kMaxLength);
            directory_[kMaxLength] = '\0';
        }
    }
    const char* Directory() const noexcept { return directory_; }

private:
    char directory_[kMaxLength + 1];
};

}  // namespace mv
