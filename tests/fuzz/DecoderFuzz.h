#pragma once
// What every fuzz target of a single decoder checks, besides memory safety and
// termination: the result is one of the decoder results; the output never passes its
// limit; decoding again with a smaller limit (picked by the input's first byte) gives
// a prefix of the first output, the same result when everything fit, and drBadData
// when it did not.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/DecoderDispatch.h"

namespace quiba::fuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

inline constexpr size_t kMaxOut = size_t{1} << 20;

// sizeDecides: the method ends at the entry's size rather than at a mark of its own
// (LZMA without an end marker), so a smaller limit changes what is decoded: only
// the limit itself is checked then.
inline void FuzzDecoder(uint16_t method, uint16_t flags, const uint8_t* data, size_t size, bool sizeDecides = false)
{
    if (size == 0)
        return;
    std::vector<uint8_t> full;
    const int code = DecodeBuffer(method, flags, data + 1, size - 1, full, kMaxOut);
    // drUnknownMethod is a decoder's answer to a variant it does not decode (PPMd's
    // "freeze" restore method, named in the data's parameter word).
    Check(code >= drOk && code <= drUnknownMethod);
    Check(full.size() <= kMaxOut);

    const size_t limit = static_cast<size_t>(data[0]) * 1500;
    std::vector<uint8_t> limited;
    const int limitedCode = DecodeBuffer(method, flags, data + 1, size - 1, limited, limit);
    Check(limited.size() <= limit);
    if (sizeDecides)
        return;
    Check(limited.size() <= full.size());
    Check(limited.empty() || std::memcmp(limited.data(), full.data(), limited.size()) == 0);
    if (full.size() <= limit)
        Check(limitedCode == code && limited.size() == full.size());
    else
        Check(limitedCode == drBadData);
}

}  // namespace quiba::fuzz
