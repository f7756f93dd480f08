// CRC-32 throughput of the engine against zlib's crc32 and libdeflate_crc32, measured in
// the same run on the same buffers: the large file and the files of the folder given by
// the bench program, or, without them, a random buffer and random-sized pieces of it.
// Times are the process's CPU time.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <random>
#include <vector>

#include "format/Crc32.h"

namespace quiba::bench {

namespace {

using Bytes = std::vector<uint8_t>;
using CrcFunction = std::function<uint32_t(const uint8_t*, size_t)>;

double Throughput(const std::vector<Bytes>& buffers, const CrcFunction& crc, uint32_t& check)
{
    size_t total = 0;
    for (const auto& b : buffers)
        total += b.size();
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        int reps = 0;
        double seconds = 0;
        do {
            std::clock_t t0 = std::clock();
            uint32_t x = 0;
            for (const auto& b : buffers)
                x ^= crc(b.data(), b.size());
            seconds += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
            // Every pass gives the same XOR of all CRCs, so check holds one value per contender
            // for RunOn to compare.
            check = x;
            ++reps;
        } while (seconds < 0.2);
        best = std::max(best, static_cast<double>(total) * reps / seconds / 1e6);
    }
    return best;
}

void RunOn(const char* name, const std::vector<Bytes>& buffers)
{
    uint32_t a = 0, b = 0, c = 0;
    // All three start from CRC value 0, so equal results mean the implementations agree on every
    // buffer.
    double ours = Throughput(buffers, [](const uint8_t* p, size_t n) { return Crc32(p, n); }, a);
    double z = Throughput(
        buffers, [](const uint8_t* p, size_t n) { return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n))); },
        b);
    double l = Throughput(buffers, [](const uint8_t* p, size_t n) { return libdeflate_crc32(0, p, n); }, c);
    std::printf("crc-32, %s:%s\n  quiba %8.1f MB/s   zlib %8.1f MB/s   libdeflate %8.1f MB/s   "
                "quiba/zlib %.2f   quiba/libdeflate %.2f\n",
                name, (a == b && b == c) ? "" : "  ** MISMATCH **", ours, z, l, ours / z, ours / l);
}


Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int RunCrcBench(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string bigFile = argc > 1 ? argv[1] : "";
    std::string folder = argc > 2 ? argv[2] : "";
    // The fixed seed 1 makes the random buffer and the piece sizes the same on every run.
    std::mt19937_64 rng(1);
    Bytes large;
    if (!bigFile.empty()) {
        large = ReadAll(bigFile);
    } else {
        // 32u << 20 is 33554432 bytes.
        large.resize(32u << 20);
        for (auto& x : large)
            x = static_cast<uint8_t>(rng());
    }
    RunOn(bigFile.empty() ? "one 32 MiB random buffer" : "large file", {large});
    std::vector<Bytes> small;
    size_t total = 0;
    if (!folder.empty()) {
        std::vector<fs::path> paths;
        std::error_code ec;
        // Errors are kept in ec rather than thrown; an entry whose check fails is skipped.
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!ec && it->is_regular_file(ec) && !it->is_symlink(ec))
                paths.push_back(it->path());
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths) {
            // The limit is checked before reading, so the file that crosses 16 MiB is still taken
            // whole and total may pass it.
            if (total >= (16u << 20))
                break;
            small.push_back(ReadAll(p));
            total += small.back().size();
        }
        RunOn(("folder " + folder).c_str(), small);
        // With a folder given, the random-size pieces are not measured.
        return 0;
    }
    // File sizes spread like a source tree: many small, a few large.
    while (total < (8u << 20)) {
        // The exponent runs from 4 to 17.99 in steps of 0.01, so sizes are log-uniform from 16 B
        // to about 256 KiB; k = 600 gives 2^10 = 1024 bytes.
        size_t n = static_cast<size_t>(std::exp2(4 + static_cast<double>(rng() % 1400) / 100.0));
        // Each piece is a prefix of large, cut to its size when large is shorter.
        small.emplace_back(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(std::min(n, large.size())));
        total += small.back().size();
    }
    RunOn("random sizes 16 B .. 256 KiB", small);
    return 0;
}

}  // namespace quiba::bench
