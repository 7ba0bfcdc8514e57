/*
 * Turns a local path into a file URL by making it absolute, normalising it as text and encoding it
 * byte by byte.
 */
#include "platform/hosts/office/file_url.h"

namespace mv::office {

std::string FileUrl(const std::filesystem::path& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            // High nibble first: a space, 0x20, becomes %20.
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace mv::office
