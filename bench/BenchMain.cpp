// quiba_bench: measures the engine's coders against zlib and libdeflate on the same
// data in the same run.
//
//   quiba_bench [--big FILE] [--dir FOLDER] [--dir-mb N] [--min-seconds S] [name...]
//
// --big names a large real file, --dir a folder of mixed files (read in name order up
// to --dir-mb megabytes, default 16). Names select benchmarks (default: all).
//
// Benchmarks register themselves with QUIBA_BENCH (BenchCommon.h). Benchmarks written
// as plain entry points, int RunXBench(int argc, char** argv), are listed below and
// called with the large file and the folder as their two arguments; they are declared
// weak so that the program still links while one of them is not there.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "BenchCommon.h"

namespace quiba::bench {

namespace {

std::map<std::string, BenchFunction>& Registry()
{
    static std::map<std::string, BenchFunction> registry;
    return registry;
}

Bytes ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BenchDataSet LoadFile(const std::string& path)
{
    BenchDataSet set;
    set.Name = "file " + std::filesystem::path(path).filename().string();
    set.Files.push_back(ReadWhole(path));
    set.TotalBytes = set.Files.back().size();
    return set;
}

BenchDataSet LoadFolder(const std::string& folder, uint64_t limit)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied)) {
        if (e.is_regular_file() && !e.is_symlink())
            paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    BenchDataSet set;
    for (const auto& p : paths) {
        if (set.TotalBytes >= limit)
            break;
        set.Files.push_back(ReadWhole(p));
        set.TotalBytes += set.Files.back().size();
    }
    set.Name = "folder " + folder + " (" + std::to_string(set.Files.size()) + " files)";
    return set;
}

}  // namespace

[[gnu::weak]] int RunCrcBench(int argc, char** argv);
[[gnu::weak]] int RunInflateBench(int argc, char** argv);

namespace {

void RegisterEntryPoints(const std::string& big, const std::string& dir)
{
    using EntryPoint = int (*)(int, char**);
    const std::pair<const char*, EntryPoint> entries[] = {
        {"crc", RunCrcBench},
        {"inflate", RunInflateBench},
    };
    for (const auto& [name, entry] : entries) {
        if (entry == nullptr)
            continue;
        RegisterBench(name, [entry, big, dir](const BenchContext&) {
            std::string a0 = "quiba_bench", a1 = big, a2 = dir;
            char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
            entry(3, argv);
        });
    }
}

}  // namespace

bool RegisterBench(const char* name, BenchFunction function)
{
    Registry()[name] = std::move(function);
    return true;
}

}  // namespace quiba::bench

int main(int argc, char** argv)
{
    using namespace quiba::bench;
    std::string big;
    std::string dir;
    uint64_t dirLimit = 16u << 20;
    BenchContext context;
    std::vector<std::string> names;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--big")
            big = value();
        else if (a == "--dir")
            dir = value();
        else if (a == "--dir-mb")
            dirLimit = std::strtoull(value().c_str(), nullptr, 10) << 20;
        else if (a == "--min-seconds")
            context.MinSeconds = std::atof(value().c_str());
        else
            names.push_back(a);
    }
    RegisterEntryPoints(big, dir);
    if (!big.empty())
        context.DataSets.push_back(LoadFile(big));
    if (!dir.empty())
        context.DataSets.push_back(LoadFolder(dir, dirLimit));
    if (context.DataSets.empty()) {
        std::fprintf(stderr, "give --big FILE and/or --dir FOLDER (bench/run.sh does)\n");
        return 2;
    }
    for (const auto& set : context.DataSets)
        std::printf("data: %s, %.1f MB\n", set.Name.c_str(), set.TotalBytes / 1e6);

    int ran = 0;
    for (const auto& [name, function] : Registry()) {
        if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end())
            continue;
        std::printf("\n== %s ==\n", name.c_str());
        function(context);
        ran++;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark matches\n");
        return 2;
    }
    return 0;
}
