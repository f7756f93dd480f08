// Fuzzes the reading of AES entries (method 99): an archive of one entry whose AES
// block, salt, password check, data and authentication code come from the input. The
// data is encrypted here with the password the reader is given, so that the decoder
// under the encryption sees the fuzzer's bytes. Input layout:
//   byte 0   bits 0-1 key strength (0 counts as 256 bits), bit 2 AE-1 (CRC checked),
//            bits 3-5 the method under the encryption, bit 6 spoils the password
//            check, bit 7 spoils the authentication code
//   byte 1   the uncompressed size in units of 64 bytes
//   2-5      the CRC the headers state
//   then     the salt, then the data
// Besides memory safety and termination: a spoiled code never passes the test; an
// unspoiled stored AE-2 entry whose size fits always does; a spoiled password check
// never passes either.

#include <cstdint>
#include <string>
#include <vector>

#include "DecoderFuzz.h"
#include "MemoryArchive.h"
#include "RawZip.h"
#include "base/Exception.h"
#include "codecs/AesExtra.h"
#include "format/ExtraFields.h"

namespace {

using namespace quiba;
using namespace quiba::fuzz;
using namespace quiba::test;

constexpr uint16_t kInnerMethods[8] = {kMethodStored, kMethodDeflated, kMethodDeflate64, kMethodBzip2,
                                       kMethodLzma,   kMethodZstd,     kMethodXz,        kMethodPpmd};
constexpr const char* kPassword = "pw";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const uint8_t options = data[0];
    TAesExtra aes;
    aes.Strength = (options & 3) == 0 ? TAesStrength::Aes256 : static_cast<TAesStrength>(options & 3);
    aes.Version = (options & 4) ? kAesVersion1 : kAesVersion2;
    aes.Method = kInnerMethods[(options >> 3) & 7];
    const bool spoilCheck = (options & 0x40) != 0;
    const bool spoilCode = (options & 0x80) != 0;
    const size_t saltSize = AesSaltSize(aes.Strength);
    if (size < 6 + saltSize)
        return 0;
    const std::vector<uint8_t> salt(data + 6, data + 6 + saltSize);
    std::vector<uint8_t> payload(data + 6 + saltSize, data + size);

    TAesCipher cipher;
    TAesCipher::TVerifier verifier = cipher.Begin(kPassword, salt, aes.Strength);
    if (spoilCheck)
        verifier[0] ^= 1;
    cipher.Encrypt(payload.data(), payload.size());
    TAesCipher::TAuthCode code = cipher.AuthCode();
    if (spoilCode)
        code[9] ^= 1;

    RawEntry entry;
    entry.name = "entry";
    entry.method = kMethodAes;
    entry.flags = 0x0001;
    entry.packed.assign(salt.begin(), salt.end());
    entry.packed.append(verifier.begin(), verifier.end());
    entry.packed.append(payload.begin(), payload.end());
    entry.packed.append(code.begin(), code.end());
    entry.data.assign(static_cast<size_t>(data[1]) * 64, '\0');  // only its size goes in the headers
    entry.crc = uint32_t(data[2]) | uint32_t(data[3]) << 8 | uint32_t(data[4]) << 16 | uint32_t(data[5]) << 24;
    const std::vector<uint8_t> block = AesExtraData(aes);
    entry.extra = ExtraBlock(kExtraAes, std::string(block.begin(), block.end()));
    const std::string zip = BuildZip({entry});

    TMemoryArchive archive(std::vector<uint8_t>(zip.begin(), zip.end()), false);
    TFixedVolumes volumes;
    archive.SetVolumeProvider(volumes);
    archive.SetZipName("/fuzz/input.zip");
    archive.Password = kPassword;
    bool good = false;
    try {
        archive.ReadDirectory();
        Check(archive.EntryCount() == 1);
        good = archive.TestEntry(0);
    } catch (const Exception&) {
        return 0;
    }
    if (spoilCheck || spoilCode)
        Check(!good);
    else if (aes.Method == kMethodStored && !aes.ChecksCrc() && payload.size() == entry.data.size())
        Check(good);
    return 0;
}
