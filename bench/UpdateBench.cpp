// The archive writer as a whole: adding a folder of mixed files at level 6 with
// TVUDEvu against Info-ZIP `zip -r -6` on the same folder, then adding one small file
// to the finished archive (our writer copies the existing entries as raw bytes; zip
// does the same). The data sets are written out as a folder tree first (50 files a
// folder), so both writers read the same files from disk.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BenchCommon.h"
#include "write/VUDEvu.h"

namespace quiba::bench {

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void WriteTree(const BenchDataSet& set, const fs::path& root)
{
    for (size_t i = 0; i < set.Files.size(); i++) {
        char folderName[32], fileName[32];
        std::snprintf(folderName, sizeof folderName, "d%zu", i / 50);
        std::snprintf(fileName, sizeof fileName, "f%zu.dat", i);
        const fs::path folder = root / folderName;
        fs::create_directories(folder);
        std::ofstream out(folder / fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(set.Files[i].data()), static_cast<std::streamsize>(set.Files[i].size()));
    }
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

uint64_t FileSize(const fs::path& p)
{
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    return ec ? 0 : size;
}

void UpdateBench(const BenchContext& context)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0) {
        std::printf("Info-ZIP zip is not installed; skipped\n");
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("quiba-update-bench-" + std::to_string(::getpid()));
    std::printf("%-44s %10s %10s %8s %12s\n", "case", "quiba s", "zip s", "ratio", "sizes q/z");
    for (const BenchDataSet& set : context.DataSets) {
        fs::remove_all(work);
        const fs::path tree = work / "tree";
        WriteTree(set, tree);
        const fs::path extra = work / "extra.txt";
        std::ofstream(extra) << "one more small file\n";
        const fs::path ours = work / "ours.zip";
        const fs::path theirs = work / "theirs.zip";

        auto addFolder = [&] {
            fs::remove(ours);
            TVUDEvu zip;
            zip.TempPath = work.string();
            zip.SetZipName(ours.string());
            zip.PackLevel = 6;
            zip.SetRootDir(tree.string());
            zip.SetRelativePaths(true);
            zip.FilesList = {tree.string() + "/*.*"};
            zip.ZipFiles();
        };
        auto zipFolder = [&] {
            fs::remove(theirs);
            Run("cd " + Quote(tree.string()) + " && zip -q -r -6 " + Quote(theirs.string()) + " .");
        };
        const double oursAdd = BestTime(addFolder, context.MinSeconds);
        const double zipAdd = BestTime(zipFolder, context.MinSeconds);
        std::printf("%-44s %10.3f %10.3f %8.2f %6.1f/%.1f MB\n", ("add folder, level 6: " + set.Name).substr(0, 44).c_str(),
                    oursAdd, zipAdd, zipAdd / oursAdd, FileSize(ours) / 1e6, FileSize(theirs) / 1e6);

        // One small file into the finished archives: the rest is copied.
        auto addOne = [&] {
            TVUDEvu zip;
            zip.TempPath = work.string();
            zip.SetZipName(ours.string());
            zip.ZipAction = zaReplace;
            zip.FilesList = {extra.string()};
            zip.ZipFiles();
        };
        auto zipOne = [&] { Run("zip -q -j -6 " + Quote(theirs.string()) + " " + Quote(extra.string())); };
        const double oursOne = BestTime(addOne, context.MinSeconds);
        const double zipOne1 = BestTime(zipOne, context.MinSeconds);
        std::printf("%-44s %10.3f %10.3f %8.2f\n", "add one file to that archive", oursOne, zipOne1, zipOne1 / oursOne);
    }
    fs::remove_all(work);
    std::printf("ratio = zip time / quiba time (above 1: quiba is faster)\n");
}

}  // namespace

QUIBA_BENCH("update", UpdateBench);

}  // namespace quiba::bench
