#pragma once
// Shared pieces of the benchmark program: the inputs every benchmark runs on, timing,
// table printing, and the registry through which each bench/*Bench.cpp adds itself.
//
// A benchmark file defines a function taking the context and registers it with
// QUIBA_BENCH("name", Function); BenchMain runs all of them, or those named on the
// command line.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quiba::bench {

using Bytes = std::vector<uint8_t>;

// A data set: one large file, or the files of a folder (each compressed on its own,
// as an archive writer does).
struct BenchDataSet {
    std::string Name;
    std::vector<Bytes> Files;
    uint64_t TotalBytes = 0;
};

struct BenchContext {
    std::vector<BenchDataSet> DataSets;
    double MinSeconds = 1.0;  // measure each case at least this long (best run counts)
};

using BenchFunction = std::function<void(const BenchContext&)>;

bool RegisterBench(const char* name, BenchFunction function);

#define QUIBA_BENCH_CONCAT2(a, b) a##b
#define QUIBA_BENCH_CONCAT(a, b) QUIBA_BENCH_CONCAT2(a, b)
#define QUIBA_BENCH(name, function) \
    static const bool QUIBA_BENCH_CONCAT(benchRegistered, __LINE__) = \
        ::quiba::bench::RegisterBench(name, function)

// CPU time of this process: for in-process contenders it stays fair when other work
// shares the machine, where wall-clock time would not.
inline double CpuNow()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs body repeatedly (at least twice, until minSeconds have passed, at most 10
// times) and returns the best time of one run in seconds.
inline double BestTime(const std::function<void()>& body, double minSeconds)
{
    double best = 1e300;
    double spent = 0;
    for (int run = 0; run < 10 && (run < 2 || spent < minSeconds); run++) {
        const double t0 = Now();
        body();
        const double t = Now() - t0;
        best = t < best ? t : best;
        spent += t;
    }
    return best;
}

inline double MBPerSecond(uint64_t bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

}  // namespace quiba::bench
