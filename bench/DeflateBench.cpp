// Deflate compression: our compressor against zlib (raw deflate, same level) and
// libdeflate (same level) at levels 1, 6 and 9, on every data set. Each file of a set
// is compressed on its own, with one compressor object reused for all of them.

#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "BenchCommon.h"
#include "deflate/DeflateCompressor.h"

namespace quiba::bench {

namespace {

struct Measure {
    double seconds = 0;
    uint64_t compressed = 0;
};

Measure Ours(const BenchDataSet& set, int level, double minSeconds)
{
    TDeflateCompressor compressor;
    Bytes out;
    out.reserve(1 << 20);
    Measure m;
    m.seconds = BestTime([&] {
        m.compressed = 0;
        for (const Bytes& f : set.Files) {
            TMemoryDeflateInput in(f.data(), f.size());
            uint64_t written = 0;
            const TDeflateWriteRoutine write = [&](const uint8_t*, uint32_t n) { written += n; };
            m.compressed += compressor.Compress(level, 2, in.Routine(), write).CompressedSize;
            (void)written;
        }
    }, minSeconds);
    return m;
}

Measure Zlib(const BenchDataSet& set, int level, double minSeconds)
{
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Bytes out;
    Measure m;
    m.seconds = BestTime([&] {
        m.compressed = 0;
        for (const Bytes& f : set.Files) {
            deflateReset(&s);
            out.resize(deflateBound(&s, f.size()));
            s.next_in = const_cast<Bytef*>(f.data());
            s.avail_in = static_cast<uInt>(f.size());
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            if (::deflate(&s, Z_FINISH) != Z_STREAM_END)
                throw std::runtime_error("deflate");
            m.compressed += s.total_out;
        }
    }, minSeconds);
    deflateEnd(&s);
    return m;
}

Measure LibDeflate(const BenchDataSet& set, int level, double minSeconds)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    Bytes out;
    Measure m;
    m.seconds = BestTime([&] {
        m.compressed = 0;
        for (const Bytes& f : set.Files) {
            out.resize(libdeflate_deflate_compress_bound(c, f.size()));
            m.compressed += libdeflate_deflate_compress(c, f.data(), f.size(), out.data(), out.size());
        }
    }, minSeconds);
    libdeflate_free_compressor(c);
    return m;
}

void Print(const char* who, const BenchDataSet& set, const Measure& m)
{
    std::printf("  %-11s %8.1f MB/s  ratio %.4f\n", who, MBPerSecond(set.TotalBytes, m.seconds),
                static_cast<double>(m.compressed) / static_cast<double>(set.TotalBytes));
}

void DeflateBench(const BenchContext& context)
{
    for (const auto& set : context.DataSets) {
        for (int level : {1, 6, 9}) {
            std::printf("%s, level %d\n", set.Name.c_str(), level);
            const Measure ours = Ours(set, level, context.MinSeconds);
            const Measure zlib = Zlib(set, level, context.MinSeconds);
            const Measure ld = LibDeflate(set, level, context.MinSeconds);
            Print("quiba", set, ours);
            Print("zlib", set, zlib);
            Print("libdeflate", set, ld);
            std::printf("  quiba/zlib: speed x%.2f, size x%.4f%s\n", zlib.seconds / ours.seconds,
                        static_cast<double>(ours.compressed) / static_cast<double>(zlib.compressed),
                        ours.seconds < zlib.seconds ? "" : "   (SLOWER than zlib)");
            std::fflush(stdout);
        }
    }
}

}  // namespace

QUIBA_BENCH("deflate", DeflateBench);

}  // namespace quiba::bench
