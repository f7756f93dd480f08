// Fuzzes inflate alone. The input is a raw deflate stream; its first byte also picks a
// small output limit for a second pass. Checks, besides memory safety and termination:
//   - whenever zlib decodes the stream completely, so do we, to the same bytes
//     (we accept a few things zlib refuses, never the other way round);
//   - with the output limited, decoding stops at the limit, and what came out is a
//     prefix of the unlimited output made of whole 32 KiB blocks, unless it fit.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/Inflate.h"

namespace {

constexpr size_t kMaxOut = 1u << 18;

int ZlibInflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return Z_MEM_ERROR;
    out.assign(kMaxOut, 0);
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> ours;
    int code = quiba::InflateBuffer(data, size, ours, kMaxOut);
    Check(code >= quiba::irComplete && code <= quiba::irNoMemory);
    Check(ours.size() <= kMaxOut);

    std::vector<uint8_t> theirs;
    if (ZlibInflate(data, size, theirs) == Z_STREAM_END) {
        Check(code == quiba::irComplete);
        Check(ours == theirs);
    }

    if (size > 0) {
        const size_t limit = static_cast<size_t>(data[0]) * 700;
        std::vector<uint8_t> limited;
        int limitedCode = quiba::InflateBuffer(data, size, limited, limit);
        Check(limited.size() <= limit);
        Check(limited.size() <= ours.size());
        Check(limited.empty() || std::memcmp(limited.data(), ours.data(), limited.size()) == 0);
        if (ours.size() <= limit) {
            Check(limitedCode == code && limited.size() == ours.size());
        } else {
            Check(limitedCode == quiba::irBadData);
            Check(limited.size() % 32768 == 0);
        }
    }
    return 0;
}
