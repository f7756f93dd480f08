// Deflate compression: our compressor against zlib (raw deflate, same level) and
// libdeflate (same level) at levels 1, 6 and 9, on every data set. Each file of a set
// is compressed on its own, with one compressor object reused for all of them.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "BenchCommon.h"
#include "codecs/deflate/DeflateCompressor.h"

namespace quiba::bench {

namespace {

// One pass over a data set: seconds taken and compressed bytes.
struct Measure {
    double seconds = 1e300;
    uint64_t compressed = 0;
};

class Contender {
public:
    virtual ~Contender() = default;
    virtual const char* Name() const = 0;
    virtual uint64_t CompressAll(const BenchDataSet& set) = 0;
};

class OursContender : public Contender {
public:
    explicit OursContender(int level) : level_(level) {}
    const char* Name() const override { return "quiba"; }
    uint64_t CompressAll(const BenchDataSet& set) override
    {
        uint64_t total = 0;
        const TDeflateWriteRoutine write = [](const uint8_t*, uint32_t) {};
        for (const Bytes& f : set.Files) {
            TMemoryDeflateInput in(f.data(), f.size());
            total += compressor_.Compress(level_, 2, in.Routine(), write).CompressedSize;
        }
        return total;
    }

private:
    int level_;
    TDeflateCompressor compressor_;  // one object for all files, as the archive writer
};

class ZlibContender : public Contender {
public:
    explicit ZlibContender(int level)
    {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
    }
    ~ZlibContender() override { deflateEnd(&stream_); }
    const char* Name() const override { return "zlib"; }
    uint64_t CompressAll(const BenchDataSet& set) override
    {
        uint64_t total = 0;
        for (const Bytes& f : set.Files) {
            deflateReset(&stream_);
            out_.resize(deflateBound(&stream_, f.size()));
            stream_.next_in = const_cast<Bytef*>(f.data());
            stream_.avail_in = static_cast<uInt>(f.size());
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            if (::deflate(&stream_, Z_FINISH) != Z_STREAM_END)
                throw std::runtime_error("deflate");
            total += stream_.total_out;
        }
        return total;
    }

private:
    z_stream stream_{};
    Bytes out_;
};

class LibDeflateContender : public Contender {
public:
    explicit LibDeflateContender(int level) : c_(libdeflate_alloc_compressor(level)) {}
    ~LibDeflateContender() override { libdeflate_free_compressor(c_); }
    const char* Name() const override { return "libdeflate"; }
    uint64_t CompressAll(const BenchDataSet& set) override
    {
        uint64_t total = 0;
        for (const Bytes& f : set.Files) {
            out_.resize(libdeflate_deflate_compress_bound(c_, f.size()));
            total += libdeflate_deflate_compress(c_, f.data(), f.size(), out_.data(), out_.size());
        }
        return total;
    }

private:
    libdeflate_compressor* c_;
    Bytes out_;
};

void Print(const char* who, const BenchDataSet& set, const Measure& m)
{
    std::printf("  %-11s %8.1f MB/s  ratio %.4f\n", who, MBPerSecond(set.TotalBytes, m.seconds),
                static_cast<double>(m.compressed) / static_cast<double>(set.TotalBytes));
}

// The contenders take turns, one pass each per round, so that a change in the
// machine's load touches all of them alike; the best pass of each counts.
void DeflateBench(const BenchContext& context)
{
    for (const auto& set : context.DataSets) {
        for (int level : {1, 6, 9}) {
            std::printf("%s, level %d\n", set.Name.c_str(), level);
            OursContender ours(level);
            ZlibContender zlib(level);
            LibDeflateContender ld(level);
            Contender* contenders[] = {&ours, &zlib, &ld};
            Measure m[3];
            double spent = 0;
            for (int round = 0; round < 10 && (round < 3 || spent < 3 * context.MinSeconds); round++) {
                for (int i = 0; i < 3; i++) {
                    const double t0 = CpuNow();
                    m[i].compressed = contenders[i]->CompressAll(set);
                    const double t = CpuNow() - t0;
                    m[i].seconds = std::min(m[i].seconds, t);
                    spent += t;
                }
            }
            for (int i = 0; i < 3; i++)
                Print(contenders[i]->Name(), set, m[i]);
            std::printf("  quiba/zlib: speed x%.2f, size x%.4f%s\n", m[1].seconds / m[0].seconds,
                        static_cast<double>(m[0].compressed) / static_cast<double>(m[1].compressed),
                        m[0].seconds < m[1].seconds ? "" : "   (SLOWER than zlib)");
            std::fflush(stdout);
        }
    }
}

}  // namespace

QUIBA_BENCH("deflate", DeflateBench);

}  // namespace quiba::bench
