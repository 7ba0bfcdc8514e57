#pragma once
// Exceptions that the application base reports in the user's language when
// they reach its event loop or idle work; thrown by value.

#include <cstdint>

namespace mv::client {

// An error that was already reported: the loop goes on without a word.
struct SilentErrorException {};

// A text needs a code page that the system cannot convert.
struct CodePageNotInstalledException {
    std::uint32_t codePage = 0;
};

// The user typed a character that the field does not take.
struct InvalidCharacterEnteredException {
    std::uint32_t character = 0;
};

}  // namespace mv::client
