/*
 * Serves one entry's compressed bytes from memory to a decompression frame and collects its output
 * in a vector. DecodeInMemory wraps a decoder call and turns oversized output or reading past the
 * data into irBadData.
 */
#include "codecs/MemoryDecode.h"

#include <algorithm>
#include <cstring>

#include "base/ZipExceptions.h"
#include "codecs/Inflate.h"

namespace quiba {

size_t TMemoryDecodeHost::ReadArchive(uint8_t* buffer, size_t n)
{
    // Cuts the request to what remains, so a read returns 0 once the data is used up.
    n = std::min(n, left_);
    if (n > 0)
        std::memcpy(buffer, in_, n);
    in_ += n;
    left_ -= n;
    return n;
}

size_t TMemoryDecodeHost::WriteOutput(const uint8_t* data, size_t n)
{
    out_.insert(out_.end(), data, data + n);
    return n;
}

int DecodeInMemory(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t uncompressedSize,
                   const std::function<int(TDecompressFrame&)>& decode)
{
    TMemoryDecodeHost host(in, inSize, out);
    TDecompressFrame frame(host);
    TDecompressFrame::TEntry entry;
    entry.compressedSize = inSize;
    // The entry keeps its size as int64_t, so a larger size_t is clamped to INT64_MAX.
    entry.uncompressedSize = static_cast<int64_t>(std::min<size_t>(uncompressedSize, INT64_MAX));
    frame.BeginEntry(entry);
    try {
        const int result = decode(frame);
        if (result == irComplete && frame.ConsumedPastEnd())
            return irBadData;
        return result;
    } catch (const EBiggerThanUncompressed&) {
        return irBadData;
    }
}

}  // namespace quiba
