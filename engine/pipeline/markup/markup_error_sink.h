#pragma once
// Where the markup-scheme reader reports what it could not use. The
// translation chains adapt it to the client's error interface; reports go
// nowhere when a chain has none.

#include <string_view>

namespace mv {

// Codes and severities of the scheme reader's reports.
namespace markup_error {
inline constexpr long kSchemeNotFound = 27;       // severity 3; the resource name or path
inline constexpr long kUnrecognisedInput = 28;    // severity 2; the item's text
inline constexpr long kSchemeNotReadWhole = 29;   // severity 2; the scheme's key
inline constexpr long kUnrecognisedAttribute = 30;  // severity 2; the word
inline constexpr long kEmptyAndAtomic = 31;       // severity 2; the tag name as written
}  // namespace markup_error

class MarkupErrorSink {
public:
    virtual void Report(long severity, long code, std::u16string_view argument) = 0;

protected:
    ~MarkupErrorSink() = default;
};

}  // namespace mv
