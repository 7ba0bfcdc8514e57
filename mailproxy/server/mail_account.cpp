/*
 * Turns a password into 32 raw bytes that can be compared within one run of the process.
 */
#include "mailproxy/server/mail_account.h"

#include <nettle/sha2.h>
#include <sys/random.h>

#include <array>
#include <cstdint>

namespace mv::mail {
namespace {

const std::array<std::uint8_t, 16>& Salt() {
    // Drawn at first use and then fixed, even with several threads, so equal passwords give equal
    // digests.
    static const std::array<std::uint8_t, 16> salt = [] {
        std::array<std::uint8_t, 16> bytes{};
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
            // getrandom may be interrupted or give fewer bytes.
            if (n > 0) got += static_cast<std::size_t>(n);
        }
        return bytes;
    }();
    return salt;
}

}  // namespace

// An empty password gives 32 bytes too, so the result never makes Known() false.
std::string PasswordDigest(const std::string& password) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, Salt().size(), Salt().data());
    sha256_update(&context, password.size(), reinterpret_cast<const std::uint8_t*>(password.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace mv::mail
