// Fuzzes unreduce alone. Input: one byte choosing the factor (1 to 4), two bytes giving
// the uncompressed size in units of 4 bytes, then the reduced stream. Checks, besides
// memory safety and termination:
//   - a complete decode produces exactly the uncompressed size;
//   - asking for fewer bytes gives a prefix of the same output (the decoder never
//     depends on how much is still to come).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/Inflate.h"
#include "codecs/Unreduce.h"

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
    const int factor = data[0] % 4 + 1;
    const size_t outSize = static_cast<size_t>(data[1] | data[2] << 8) * 4;
    const uint8_t* in = data + 3;
    const size_t inSize = size - 3;

    std::vector<uint8_t> full;
    int code = quiba::UnreduceBuffer(in, inSize, factor, full, outSize);
    Check(code == quiba::irComplete || code == quiba::irBadData);
    Check(full.size() <= outSize);
    if (code == quiba::irComplete) {
        Check(full.size() == outSize);
        const size_t shorter = outSize / 3;
        std::vector<uint8_t> part;
        Check(quiba::UnreduceBuffer(in, inSize, factor, part, shorter) == quiba::irComplete);
        Check(part.size() == shorter && (shorter == 0 || std::memcmp(part.data(), full.data(), shorter) == 0));
    }
    return 0;
}
