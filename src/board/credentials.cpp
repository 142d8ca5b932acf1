/*
 * Makes the players' tokens and the hashes kept for them. newToken and tokenHash both write their
 * bytes through hexOf, so sameHash can compare two hashes as text of one form.
 */
#include "board/credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace {

std::string hexOf(const unsigned char* bytes, size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High half first, so the byte 0x3f gives 3f.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

} // namespace

std::string newToken() {
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // The kernel may give fewer bytes than asked, or a signal may interrupt the call, so the
        // loop asks for the rest; an interrupted call adds 0.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno != EINTR) {
            throw std::runtime_error("no random bytes from the kernel");
        }
        filled += got > 0 ? static_cast<size_t>(got) : 0;
    }
    return hexOf(bytes.data(), bytes.size());
}

std::string tokenHash(const std::string& token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 failed");
    }
    // SHA-256 fills 32 bytes of the larger buffer, so length keeps the unused rest out of the
    // text.
    return hexOf(digest.data(), length);
}

bool sameHash(const std::string& a, const std::string& b) {
    // Sizes come first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
