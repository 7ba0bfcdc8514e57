/*
 * Wraps the nettle MD5 context as an object and writes the digest of a C string as hexadecimal
 * text.
 */
#include "mailproxy/mail/md5_digest.h"

#include <cstring>

namespace mv::mail {

MD5Digest::MD5Digest() { md5_init(&m_context); }

void MD5Digest::Update(const void* bytes, std::size_t count) {
    md5_update(&m_context, count, static_cast<const std::uint8_t*>(bytes));
}

void MD5Digest::Final(std::uint8_t digest[16]) { md5_digest(&m_context, MD5_DIGEST_SIZE, digest); }

void HexDigest(const char* text, char out[32]) {
    static const char kDigits[] = "0123456789abcdef";
    MD5Digest md5;
    md5.Update(text, std::strlen(text));
    std::uint8_t digest[16];
    md5.Final(digest);
    for (int i = 0; i < 16; ++i) {
        // The high four bits come first: a byte of 0x4f gives "4" and then "f".
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
}

}  // namespace mv::mail
