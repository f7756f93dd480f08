// Fuzzes unshrink alone. The input is a raw shrunk stream; its first byte also picks a
// small output limit for a second pass. Checks, besides memory safety and termination:
//   - the result is one of the decoder's codes and the output stays within the limit;
//   - with the output limited, decoding stops at the limit, and what came out is a
//     prefix of the unlimited output made of whole 32 KiB blocks, unless it fit.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/Inflate.h"
#include "codecs/Unshrink.h"

namespace {

constexpr size_t kMaxOut = 1u << 18;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> ours;
    int code = quiba::UnshrinkBuffer(data, size, ours, kMaxOut);
    Check(code >= quiba::irComplete && code <= quiba::irBadData);
    Check(ours.size() <= kMaxOut);

    if (size > 0) {
        const size_t limit = static_cast<size_t>(data[0]) * 700;
        std::vector<uint8_t> limited;
        int limitedCode = quiba::UnshrinkBuffer(data, size, limited, limit);
        Check(limited.size() <= limit);
        Check(limited.size() <= ours.size());
        Check(limited.empty() || std::memcmp(limited.data(), ours.data(), limited.size()) == 0);
        if (ours.size() <= limit && code == quiba::irComplete) {
            Check(limitedCode == code && limited.size() == ours.size());
        } else if (ours.size() > limit) {
            Check(limitedCode == quiba::irBadData);
            Check(limited.size() % 32768 == 0);
        }
    }
    return 0;
}
