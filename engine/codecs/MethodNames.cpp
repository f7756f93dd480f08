/*
 * Maps a zip method number to the name lists show. An AES entry's name is built from its AES extra
 * block: the key strength and the method under the encryption.
 */
#include "codecs/MethodNames.h"

#include "codecs/AesExtra.h"
#include "codecs/DecoderDispatch.h"
#include "format/ZipHeaderInfo.h"

namespace quiba {

std::string MethodName(uint16_t method)
{
    switch (method) {
    case kMethodStored: return "Stored";
    case kMethodShrunk: return "Shrunk";
    case kMethodImploded: return "Imploded";
    case 7: return "Tokenized";
    case kMethodDeflated: return "Deflated";
    case kMethodDeflate64: return "Deflate64";
    case kMethodBzip2: return "BZip2";
    case kMethodLzma: return "LZMA";
    case kMethodZstd: return "Zstd";
    case kMethodXz: return "XZ";
    case kMethodPpmd: return "PPMd";
    case kMethodAes: return "AES";
    default:
        // Reduced methods are numbered from one: kMethodReducedFirst gives "Reduced1", the next
        // "Reduced2".
        if (method >= kMethodReducedFirst && method <= kMethodReducedLast)
            return "Reduced" + std::to_string(method - kMethodReducedFirst + 1);
        return "Method " + std::to_string(method);
    }
}

std::string EntryMethodName(const TZipHeaderInfo& entry)
{
    if (entry.CompressionMethod == kMethodAes) {
        // Without an AES extra block the entry is named just "AES". AesKeySize times 8 gives the
        // strength, as in "AES-256 Deflated".
        if (const auto aes = FindAesExtra(entry.CentralExtra))
            return "AES-" + std::to_string(AesKeySize(aes->Strength) * 8) + " " + MethodName(aes->Method);
    }
    return MethodName(entry.CompressionMethod);
}

}  // namespace quiba
