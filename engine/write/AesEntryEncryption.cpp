/*
 * Fills in the AES side of one entry through three calls that must come in order: Prepare before
 * the local header is first written, Begin right before the entry's data, and Finish after the
 * last encrypted byte. Prepare and Finish both rebuild the AES extra block in the local and
 * central extras through SetAesBlock. Finish also rewrites the entry's CRC, method, flags, sizes
 * and version needed.
 */
#include "write/AesEntryEncryption.h"

#include "base/Stream.h"
#include "codecs/AesExtra.h"
#include "codecs/SecureRandom.h"
#include "format/ExtraFields.h"
#include "format/ZipHeaderInfo.h"

namespace quiba {

namespace {

// Replaces the entry's AES block in both extra fields with this one.
void SetAesBlock(TZipHeaderInfo& entry, const TAesExtra& aes)
{
    const std::vector<uint8_t> data = AesExtraData(aes);
    // Removing the old block before appending keeps a single AES block in each extra, so the
    // second call (from Finish, after Prepare) replaces the block instead of adding another.
    for (std::vector<uint8_t>* extra : {&entry.LocalExtra, &entry.CentralExtra}) {
        *extra = WithoutExtraBlock(*extra, kExtraAes);
        AppendExtraBlock(*extra, kExtraAes, data);
    }
}

}  // namespace

void TAesEntryEncryption::Prepare(TZipHeaderInfo& entry)
{
    TAesExtra aes;
    aes.Strength = kStrength;
    aes.Method = entry.CompressionMethod;
    SetAesBlock(entry, aes);
}

void TAesEntryEncryption::Begin(TStream& out, std::string_view password)
{
    // Sized for the largest salt; only saltSize plus the verifier bytes are written, salt first,
    // then the two verifier bytes.
    uint8_t header[kAesMaxSaltSize + kAesVerifierSize];
    const size_t saltSize = AesSaltSize(kStrength);
    FillSecureRandom(header, saltSize);
    const TAesCipher::TVerifier verifier = cipher_.Begin(password, std::span<const uint8_t>(header, saltSize), kStrength);
    header[saltSize] = verifier[0];
    header[saltSize + 1] = verifier[1];
    out.Write(header, static_cast<int64_t>(saltSize + kAesVerifierSize));
}

void TAesEntryEncryption::Finish(TStream& out, TZipHeaderInfo& entry)
{
    const TAesCipher::TAuthCode code = cipher_.AuthCode();
    out.Write(code.data(), static_cast<int64_t>(code.size()));
    TAesExtra aes;
    aes.Strength = kStrength;
    aes.Method = entry.CompressionMethod;
    // The choice is made on the plain, uncompressed size, not on the bytes written.
    aes.Version = entry.UncompressedSize > kAesVersion1MaxSize ? kAesVersion2 : kAesVersion1;
    SetAesBlock(entry, aes);
    // ChecksCrc follows the version just chosen; when it is false the CRC is zeroed.
    if (!aes.ChecksCrc())
        entry.Crc32 = 0;
    entry.CompressionMethod = kMethodAes;
    entry.CompressedSize += AesOverhead(kStrength);
    // Bit 0 of the general purpose flags marks the entry as encrypted.
    entry.Flags |= 0x0001;
    // max keeps a higher version the entry already needed.
    entry.VersionNeeded = std::max(entry.VersionNeeded, kVersionNeeded);
}

}  // namespace quiba
