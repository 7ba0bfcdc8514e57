#pragma once
// A scanner's fatal error (buffer overflow, internal failure): ends the run
// by exception instead of ending the process.

#include <stdexcept>
#include <string>

namespace mv {

class ScannerError : public std::runtime_error {
public:
    explicit ScannerError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace mv
