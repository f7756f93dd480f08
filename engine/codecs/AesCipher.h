#pragma once
// AES encryption of zip entries as WinZip defined it (the application note's AES
// appendix): keys drawn from the password and a random salt with PBKDF2-HMAC-SHA1
// (1000 iterations), a 2-byte password verifier, AES in counter mode with a
// little-endian counter starting at 1, and HMAC-SHA1 over the encrypted bytes, of
// which the first 10 bytes follow the data as its authentication code. The cipher
// works on OpenSSL's libcrypto; its types stay inside AesCipher.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace quiba {

// The key strength byte of the 0x9901 extra block.
enum class TAesStrength : uint8_t { Aes128 = 1, Aes192 = 2, Aes256 = 3 };

inline constexpr size_t kAesVerifierSize = 2;
inline constexpr size_t kAesAuthCodeSize = 10;
inline constexpr size_t kAesMaxSaltSize = 16;

// Key length in bytes (16, 24, 32) and salt length (8, 12, 16) of a strength.
size_t AesKeySize(TAesStrength strength);
size_t AesSaltSize(TAesStrength strength);
// Salt and verifier in front of the data plus the code after it: what the
// encryption adds to an entry's compressed size.
inline size_t AesOverhead(TAesStrength strength)
{
    return AesSaltSize(strength) + kAesVerifierSize + kAesAuthCodeSize;
}

class TAesCipher {
public:
    using TVerifier = std::array<uint8_t, kAesVerifierSize>;
    using TAuthCode = std::array<uint8_t, kAesAuthCodeSize>;

    TAesCipher();
    ~TAesCipher();
    TAesCipher(const TAesCipher&) = delete;
    TAesCipher& operator=(const TAesCipher&) = delete;

    // Derives the keys from password and salt (AesSaltSize(strength) bytes), resets
    // the counter and the authentication, and returns the password verifier that
    // belongs in front of the data.
    TVerifier Begin(std::string_view password, std::span<const uint8_t> salt, TAesStrength strength);

    // Encrypted bytes are authenticated as they are: Decrypt authenticates first,
    // Encrypt afterwards. Both continue the counter across calls.
    void Decrypt(uint8_t* data, size_t n);
    void Encrypt(uint8_t* data, size_t n);

    // The authentication code of every encrypted byte since Begin.
    TAuthCode AuthCode();

private:
    void ApplyKeyStream(uint8_t* data, size_t n);

    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace quiba
