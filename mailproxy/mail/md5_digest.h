#pragma once
// MD5 (RFC 1321) digests for the ids the proxy gives its mails.

#include <cstddef>
#include <cstdint>

#include <nettle/md5.h>

namespace mv::mail {

class MD5Digest {
public:
    MD5Digest();
    void Update(const void* bytes, std::size_t count);
    // The digest of everything updated so far; the object starts over afterwards.
    void Final(std::uint8_t digest[16]);

private:
    md5_ctx m_context;
};

// 32 lower-case hexadecimal digits of the MD5 digest of `text` up to its
// NUL, written into out[0..31]; no terminator is written.
void HexDigest(const char* text, char out[32]);

}  // namespace mv::mail
