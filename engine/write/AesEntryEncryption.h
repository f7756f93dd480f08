#pragma once
// Writing one entry with AES-256 encryption: the 0x9901 block in both headers, the
// random salt and the password verifier in front of the data, the data encrypted as
// it is written, the authentication code after it, and the entry's final fields
// (method 99 with the real method in the block; AE-2, CRC 0, for entries over 20
// bytes, AE-1 with its CRC for smaller ones, as the application note advises).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codecs/AesCipher.h"

namespace quiba {

class TStream;
class TZipHeaderInfo;

class TAesEntryEncryption {
public:
    static constexpr TAesStrength kStrength = TAesStrength::Aes256;
    // The version needed to extract an AES entry.
    static constexpr uint16_t kVersionNeeded = 51;

    // Gives the entry its AES blocks before its local header is first written, so that
    // the header keeps its length when it is written again with the final values.
    static void Prepare(TZipHeaderInfo& entry);

    // Writes a new salt and the password's verifier; the cipher is then ready.
    void Begin(TStream& out, std::string_view password);
    void Encrypt(uint8_t* data, size_t n) { cipher_.Encrypt(data, n); }
    // Writes the authentication code and turns the entry, whose method, CRC and sizes
    // are those of its plain data, into an AES entry.
    void Finish(TStream& out, TZipHeaderInfo& entry);

private:
    TAesCipher cipher_;
};

}  // namespace quiba
