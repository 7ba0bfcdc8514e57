#pragma once
// A failure of the office, as the add-ins see it: a number per kind of UNO
// exception and the exception's message. UNO exceptions never pass the
// adapter; callers catch this one type.

#include <stdexcept>
#include <string>

namespace mv::office {

enum class OfficeErrorKind : int {
    Exception = 1000,         // any other com.sun.star.uno.Exception
    Runtime = 1001,           // com.sun.star.uno.RuntimeException
    Disposed = 1002,          // the object (or the whole office) is gone
    IllegalArgument = 1003,
    IndexOutOfBounds = 1004,
    IO = 1005,
    NoConnect = 1006,         // nothing listens where the office should be
    ConnectionSetup = 1007,
    Unsupported = 1008,       // the object does not offer what was asked
};

class OfficeError : public std::runtime_error {
public:
    OfficeError(OfficeErrorKind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    OfficeErrorKind kind() const { return kind_; }
    int number() const { return static_cast<int>(kind_); }

private:
    OfficeErrorKind kind_;
};

}  // namespace mv::office
