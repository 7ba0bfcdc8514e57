#pragma once
// file:// URLs of local paths, as the office takes them on its command line.

#include <filesystem>
#include <string>

namespace mv::office {

// An absolute path's URL; bytes outside the unreserved set (and '/') are
// percent-encoded.
std::string FileUrl(const std::filesystem::path& path);

}  // namespace mv::office
