/*
 * Implements TAesCipher on OpenSSL. Begin derives a cipher key, an HMAC key and the 2-byte
 * verifier from the password with PBKDF2. It then keys an AES-ECB context, used only to encrypt
 * counter blocks, and a fresh HMAC-SHA1 context. Encrypt and Decrypt XOR data with the key stream
 * from ApplyKeyStream and feed the encrypted form of the bytes to the HMAC. AuthCode finalizes the
 * MAC. Begin must come before the other calls, since the MAC context is null until then.
 */
#include "codecs/AesCipher.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <stdexcept>

#include "base/Exception.h"

namespace quiba {

namespace {

constexpr int kIterations = 1000;
constexpr size_t kBlock = 16;
// Key stream is made this many counter blocks at a time: one call into the cipher
// per 4 KiB instead of one per 16 bytes.
constexpr size_t kBatchBlocks = 256;

// Every libcrypto failure ends here as an engine Exception naming the step.
[[noreturn]] void CipherFailure(const char* step)
{
    throw Exception(std::string("AES: ") + step + " failed");
}

const EVP_CIPHER* EcbCipher(TAesStrength strength)
{
    switch (strength) {
    case TAesStrength::Aes128: return EVP_aes_128_ecb();
    case TAesStrength::Aes192: return EVP_aes_192_ecb();
    // Any value outside the enum also falls through to AES-256, as in AesKeySize.
    case TAesStrength::Aes256: break;
    }
    return EVP_aes_256_ecb();
}

}  // namespace

size_t AesKeySize(TAesStrength strength)
{
    switch (strength) {
    case TAesStrength::Aes128: return 16;
    case TAesStrength::Aes192: return 24;
    case TAesStrength::Aes256: break;
    }
    return 32;
}

size_t AesSaltSize(TAesStrength strength)
{
    // Half the key length: 8, 12 or 16 bytes.
    return AesKeySize(strength) / 2;
}

struct TAesCipher::TState {
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC* macAlgorithm = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    // Starts at 0 so the first block produced is block 1.
    uint64_t counter = 0;  // the last counter value turned into key stream
    uint8_t keyStream[kBatchBlocks * kBlock] = {};
    // Starting full makes the first ApplyKeyStream generate a batch before using any bytes.
    size_t used = sizeof keyStream;  // key stream bytes already applied

    ~TState()
    {
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(macAlgorithm);
        EVP_CIPHER_CTX_free(cipher);
    }
};

TAesCipher::TAesCipher() : state_(std::make_unique<TState>())
{
    state_->cipher = EVP_CIPHER_CTX_new();
    // The HMAC algorithm is fetched once. Begin makes a new MAC context from it for each entry.
    state_->macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!state_->cipher || !state_->macAlgorithm)
        CipherFailure("setting up");
}

TAesCipher::~TAesCipher() = default;

TAesCipher::TVerifier TAesCipher::Begin(std::string_view password, std::span<const uint8_t> salt,
                                        TAesStrength strength)
{
    const size_t keySize = AesKeySize(strength);
    // Sized for the largest strength: 2 * 32 + 2 = 66 bytes.
    uint8_t derived[2 * 32 + kAesVerifierSize];
    // Layout: cipher key, HMAC key, then the 2 verifier bytes. For AES-128 that is 16 + 16 + 2 =
    // 34 bytes.
    const size_t derivedSize = 2 * keySize + kAesVerifierSize;
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), kIterations, EVP_sha1(), static_cast<int>(derivedSize),
                          derived) != 1)
        CipherFailure("key derivation");

    // ECB without padding encrypts each 16-byte counter block on its own, which yields the
    // counter-mode key stream.
    if (EVP_EncryptInit_ex(state_->cipher, EcbCipher(strength), nullptr, derived, nullptr) != 1)
        CipherFailure("cipher key");
    EVP_CIPHER_CTX_set_padding(state_->cipher, 0);

    // Freeing the previous context lets Begin restart the cipher for another entry.
    EVP_MAC_CTX_free(state_->mac);
    state_->mac = EVP_MAC_CTX_new(state_->macAlgorithm);
    // A writable array, because OSSL_PARAM_construct_utf8_string takes a non-const char pointer.
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (!state_->mac || EVP_MAC_init(state_->mac, derived + keySize, keySize, params) != 1)
        CipherFailure("authentication key");

    // Each entry's key stream starts again at block 1.
    state_->counter = 0;
    state_->used = sizeof state_->keyStream;
    TVerifier verifier{derived[2 * keySize], derived[2 * keySize + 1]};
    // The derived keys are wiped once the verifier bytes are copied out.
    std::memset(derived, 0, sizeof derived);
    return verifier;
}

// Counter blocks hold the block number (from 1) as a little-endian 128-bit value;
// the upper half stays zero for any entry a zip can hold.
void TAesCipher::ApplyKeyStream(uint8_t* data, size_t n)
{
    TState& s = *state_;
    while (n > 0) {
        if (s.used == sizeof s.keyStream) {
            // Only the low 8 bytes of each block are written below. The upper 8 stay zero from
            // this initializer.
            uint8_t counters[sizeof s.keyStream] = {};
            for (size_t b = 0; b < kBatchBlocks; ++b) {
                uint64_t value = ++s.counter;
                // Little-endian: counter 1 gives the bytes 01 00 00 ...
                for (size_t i = 0; i < 8; ++i, value >>= 8)
                    counters[b * kBlock + i] = static_cast<uint8_t>(value);
            }
            int produced = 0;
            // One call encrypts 256 blocks (4096 bytes). With padding off, the output must equal
            // the input length.
            if (EVP_EncryptUpdate(s.cipher, s.keyStream, &produced, counters, sizeof counters) != 1 ||
                produced != static_cast<int>(sizeof counters))
                CipherFailure("key stream");
            s.used = 0;
        }
        // A call can span batches. Example: 5000 bytes on a fresh state use 4096 bytes, refill,
        // then use 904.
        const size_t piece = std::min(n, sizeof s.keyStream - s.used);
        const uint8_t* key = s.keyStream + s.used;
        for (size_t i = 0; i < piece; ++i)
            data[i] ^= key[i];
        s.used += piece;
        data += piece;
        n -= piece;
    }
}

void TAesCipher::Decrypt(uint8_t* data, size_t n)
{
    // The MAC sees the bytes before the XOR, while they are still encrypted. Encrypt feeds it
    // after the XOR.
    if (EVP_MAC_update(state_->mac, data, n) != 1)
        CipherFailure("authentication");
    ApplyKeyStream(data, n);
}

void TAesCipher::Encrypt(uint8_t* data, size_t n)
{
    ApplyKeyStream(data, n);
    if (EVP_MAC_update(state_->mac, data, n) != 1)
        CipherFailure("authentication");
}

TAesCipher::TAuthCode TAesCipher::AuthCode()
{
    uint8_t full[EVP_MAX_MD_SIZE];
    size_t size = 0;
    // HMAC-SHA1 yields 20 bytes. Only the first 10 are kept as the code.
    if (EVP_MAC_final(state_->mac, full, &size, sizeof full) != 1 || size < kAesAuthCodeSize)
        CipherFailure("authentication code");
    TAuthCode code{};
    std::memcpy(code.data(), full, kAesAuthCodeSize);
    return code;
}

}  // namespace quiba
