// Inflate throughput of the engine against zlib and libdeflate, measured in the same run
// on the same deflate streams (made by zlib at level 6): one large file built from
// system libraries and headers, and a folder of mixed files decoded file by file, as
// an extraction does. Every decoder also computes the CRC-32 of its output (each with
// its own CRC routine), since extraction always does both; the peers' decode-only
// speed is shown too. Times are the process's CPU time, which other load on the
// machine disturbs less than wall-clock time.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"

namespace quiba::bench {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Regular files under root in name order, until limit bytes are collected.
std::vector<Bytes> CollectFiles(const fs::path& root, size_t limit, size_t minSize = 1)
{
    std::vector<fs::path> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->file_size(ec) >= minSize)
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> files;
    size_t total = 0;
    for (const auto& p : paths) {
        if (total >= limit)
            break;
        Bytes b = ReadAll(p);
        total += b.size();
        files.push_back(std::move(b));
    }
    return files;
}

Bytes Deflate(const Bytes& data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Item {
    Bytes packed;
    size_t size;
    uint32_t crc;
};

// Discards the output, as testing an entry does (the peers write into one buffer and
// are not charged for any copy either).
class BenchHost : public TDecompressHost {
public:
    const uint8_t* in = nullptr;
    size_t left = 0;
    size_t ReadArchive(uint8_t* buffer, size_t n) override
    {
        n = std::min(n, left);
        std::memcpy(buffer, in, n);
        in += n;
        left -= n;
        return n;
    }
    size_t WriteOutput(const uint8_t*, size_t n) override { return n; }
};

using Decoder = std::function<bool(const Item&)>;

double SecondsFor(const std::vector<Item>& items, const Decoder& decode, bool& ok)
{
    std::clock_t t0 = std::clock();
    for (const auto& item : items)
        ok = decode(item) && ok;
    return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

// Best MB/s (of uncompressed output) of each decoder. The decoders take turns, one
// timed pass of at least 50 ms each per round, so that a change in the machine's load
// touches all of them alike; the best pass of each counts. ok[i] says whether every
// output of decoder i was right.
std::vector<double> TakeTurns(const std::vector<Item>& items, const std::vector<Decoder>& decoders,
                              std::vector<bool>& ok)
{
    size_t total = 0;
    for (const auto& i : items)
        total += i.size;
    std::vector<double> best(decoders.size(), 0.0);
    ok.assign(decoders.size(), true);
    for (int round = 0; round < 15; ++round) {
        for (size_t d = 0; d < decoders.size(); ++d) {
            int reps = 0;
            double seconds = 0;
            bool good = true;
            do {
                seconds += SecondsFor(items, decoders[d], good);
                ++reps;
            } while (seconds < 0.05);
            ok[d] = ok[d] && good;
            best[d] = std::max(best[d], static_cast<double>(total) * reps / seconds / 1e6);
        }
    }
    return best;
}

void RunOn(const char* name, const std::vector<Bytes>& files)
{
    std::vector<Item> items;
    size_t total = 0, packedTotal = 0;
    for (const auto& f : files) {
        items.push_back({Deflate(f), f.size(), Crc32(f.data(), f.size())});
        total += f.size();
        packedTotal += items.back().packed.size();
    }
    size_t largest = 0;
    for (const auto& f : files)
        largest = std::max(largest, f.size());
    Bytes out(largest + 1);

    BenchHost host;
    TDecompressFrame frame(host);
    Decoder ours = [&](const Item& item) {
        host.in = item.packed.data();
        host.left = item.packed.size();
        TDecompressFrame::TEntry e;
        e.compressedSize = item.packed.size();
        e.uncompressedSize = static_cast<int64_t>(item.size);
        frame.BeginEntry(e);
        return Inflate(frame) == irComplete && frame.Crc() == item.crc;
    };
    auto zlibDecode = [&](const Item& item, bool crc) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<uint8_t*>(item.packed.data());
        z.avail_in = static_cast<uInt>(item.packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        bool good = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == item.size;
        inflateEnd(&z);
        if (crc)
            good = good && crc32(0, out.data(), static_cast<uInt>(item.size)) == item.crc;
        return good;
    };
    libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
    auto libdeflateDecode = [&](const Item& item, bool crc) {
        size_t n = 0;
        bool good = libdeflate_deflate_decompress(ld, item.packed.data(), item.packed.size(), out.data(), out.size(),
                                                  &n) == LIBDEFLATE_SUCCESS &&
                    n == item.size;
        if (crc)
            good = good && libdeflate_crc32(0, out.data(), n) == item.crc;
        return good;
    };

    const std::vector<Decoder> decoders = {
        ours,
        [&](const Item& i) { return zlibDecode(i, true); },
        [&](const Item& i) { return libdeflateDecode(i, true); },
        [&](const Item& i) { return zlibDecode(i, false); },
        [&](const Item& i) { return libdeflateDecode(i, false); },
    };
    std::vector<bool> good;
    const std::vector<double> speed = TakeTurns(items, decoders, good);
    libdeflate_free_decompressor(ld);
    const bool ok = std::all_of(good.begin(), good.end(), [](bool g) { return g; });
    const double o = speed[0], z = speed[1], l = speed[2], zRaw = speed[3], lRaw = speed[4];

    std::printf("inflate, %s: %zu files, %.1f MB -> %.1f MB deflated%s\n", name, files.size(), total / 1e6,
                packedTotal / 1e6, ok ? "" : "  ** OUTPUT MISMATCH **");
    std::printf("  with CRC-32:  quiba %7.1f MB/s   zlib %7.1f MB/s   libdeflate %7.1f MB/s   "
                "quiba/zlib %.2f   quiba/libdeflate %.2f\n",
                o, z, l, o / z, o / l);
    std::printf("  decode only:                     zlib %7.1f MB/s   libdeflate %7.1f MB/s\n", zRaw, lRaw);
}

}  // namespace

// Arguments (from the bench program): a large file and a folder, either may be empty;
// without them the data is built from /usr/lib and /usr/include (large file) and
// /usr/share/cmake-* (folder).
int RunInflateBench(int argc, char** argv)
{
    std::string bigFile = argc > 1 ? argv[1] : "";
    std::string folder = argc > 2 ? argv[2] : "";
    std::vector<Bytes> large;
    if (!bigFile.empty()) {
        large.push_back(ReadAll(bigFile));
    } else {
        Bytes joined;
        for (const auto& part : {CollectFiles("/usr/lib/x86_64-linux-gnu", 24u << 20, 1u << 16),
                                 CollectFiles("/usr/include", 24u << 20)})
            for (const auto& f : part)
                joined.insert(joined.end(), f.begin(), f.end());
        large.push_back(std::move(joined));
    }
    if (folder.empty()) {
        std::error_code ec;
        for (const auto& d : fs::directory_iterator("/usr/share", ec))
            if (d.path().filename().string().rfind("cmake-", 0) == 0)
                folder = d.path().string();
    }
    RunOn("large file", large);
    if (!folder.empty())
        RunOn(("folder " + folder).c_str(), CollectFiles(folder, 64u << 20));
    return 0;
}

}  // namespace quiba::bench
