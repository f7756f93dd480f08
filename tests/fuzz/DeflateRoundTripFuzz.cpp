// Fuzz target: compresses arbitrary data at a level chosen by the first byte and
// checks that zlib's raw inflate gives the data back, that the reported size is the
// number of bytes written, that a stored entry is the data itself, and that the same
// compressor object gives the same bytes when asked again (nothing of one file may
// influence the next). The top bit of the first byte makes the input routine deliver
// short pieces, which must still give a valid stream.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/deflate/DeflateCompressor.h"

namespace {

struct Outcome {
    quiba::TDeflateResult result;
    std::vector<uint8_t> out;
};

Outcome Run(quiba::TDeflateCompressor& c, const uint8_t* data, size_t size, int level,
            bool shortReads)
{
    Outcome o;
    size_t pos = 0;
    unsigned turn = 0;
    auto read = [&](uint8_t* dest, uint32_t count) -> uint32_t {
        if (count > quiba::kDeflateMaxRead)
            abort();
        size_t n = std::min<size_t>(count, size - pos);
        if (shortReads && n > 1)
            n = 1 + (data[(pos + turn++) % size] * 977u) % n;
        if (n)
            std::memcpy(dest, data + pos, n);
        pos += n;
        return static_cast<uint32_t>(n);
    };
    auto write = [&](const uint8_t* p, uint32_t n) {
        if (n == 0)
            abort();
        o.out.insert(o.out.end(), p, p + n);
    };
    o.result = c.Compress(level, 2, read, write);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    static quiba::TDeflateCompressor shared;
    if (inputSize == 0)
        return 0;
    const int level = 1 + input[0] % 9;
    const bool shortReads = (input[0] & 0x80) != 0;
    const uint8_t* data = input + 1;
    const size_t size = inputSize - 1;

    const Outcome a = Run(shared, data, size, level, shortReads);
    if (a.result.CompressedSize != a.out.size())
        abort();
    if (a.result.CompressionMethod == 0) {
        if (a.out.size() != size || (size && std::memcmp(a.out.data(), data, size) != 0))
            abort();
    } else {
        if (a.result.CompressionMethod != 8)
            abort();
        std::vector<uint8_t> back(size + 1);
        z_stream s{};
        inflateInit2(&s, -15);
        s.next_in = const_cast<Bytef*>(a.out.data());
        s.avail_in = static_cast<uInt>(a.out.size());
        s.next_out = back.data();
        s.avail_out = static_cast<uInt>(back.size());
        const int rc = inflate(&s, Z_FINISH);
        const size_t got = s.total_out;
        const unsigned left = s.avail_in;
        inflateEnd(&s);
        if (rc != Z_STREAM_END || left != 0 || got != size ||
            (size && std::memcmp(back.data(), data, size) != 0))
            abort();
    }
    if (!shortReads) {
        const Outcome b = Run(shared, data, size, level, false);
        if (b.out != a.out)
            abort();
    }
    return 0;
}
