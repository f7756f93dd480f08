// Fuzzes explode alone. Input: one byte whose low two bits become flag bits 1 and 2
// (window size, tree count), two bytes giving the uncompressed size in units of 4
// bytes, then the imploded stream. Checks, besides
// memory safety and termination:
//   - a complete decode produces exactly the uncompressed size;
//   - asking for fewer bytes gives a prefix of the same output (the decoder never
//     depends on how much is still to come).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/Inflate.h"
#include "codecs/Explode.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint16_t flags = static_cast<uint16_t>((data[0] & 3) << 1);
    const size_t outSize = static_cast<size_t>(data[1] | data[2] << 8) * 4;
    const uint8_t* in = data + 3;
    const size_t inSize = size - 3;

    std::vector<uint8_t> full;
    int code = quiba::ExplodeBuffer(in, inSize, flags, full, outSize);
    Check(code >= quiba::irComplete && code <= quiba::irNoMemory);
    Check(full.size() <= outSize);
    if (code == quiba::irComplete) {
        Check(full.size() == outSize);
        const size_t shorter = outSize / 3;
        std::vector<uint8_t> part;
        Check(quiba::ExplodeBuffer(in, inSize, flags, part, shorter) == quiba::irComplete);
        Check(part.size() == shorter && (shorter == 0 || std::memcmp(part.data(), full.data(), shorter) == 0));
    }
    return 0;
}
