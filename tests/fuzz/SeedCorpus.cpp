// Writes the starting corpus of the fuzz targets from the hand-made damaged entries of
// the tests (DamagedEntries.h): one folder per target under the folder given, each
// entry in the input layout that target reads. The committed corpus/ folder next to
// this file was written by it:
//   fuzz_seeds tests/fuzz/corpus

#include <cstdio>
#include <filesystem>
#include <string>

#include "DamagedEntries.h"
#include "ZipBombs.h"
#include "Zip64Archives.h"

namespace {

using namespace quiba::test;
namespace fs = std::filesystem;

void Write(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    WriteFile((folder / name).string(), bytes);
}

// The legacy decoders' targets start with a byte of parameters and the uncompressed
// size in units of 4 bytes (rounded up).
std::string SizedInput(uint8_t parameters, uint32_t size, const std::string& stream)
{
    const uint32_t units = (size + 3) / 4;
    std::string input(1, static_cast<char>(parameters));
    input += static_cast<char>(units & 0xFF);
    input += static_cast<char>(units >> 8);
    return input + stream;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    for (const DamagedEntry& d : DamagedEntries()) {
        const std::string seed = d.name.substr(0, d.name.find('.'));
        // Settings byte 0: no password, no part files, the physical order.
        Write(root / "Extract", seed, std::string(1, '\0') + DamagedArchive(d));
        if (d.method == 8)
            Write(root / "Inflate", seed, d.payload);
        else if (d.method == 1)
            Write(root / "Unshrink", seed, d.payload);
        else if (d.method >= 2 && d.method <= 5)
            Write(root / "Unreduce", seed, SizedInput(static_cast<uint8_t>(d.method - 2), d.statedSize, d.payload));
        else if (d.method == 6)
            Write(root / "Explode", seed, SizedInput(static_cast<uint8_t>(d.flags >> 1), d.statedSize, d.payload));
    }
    // The directory reader and extraction start from an archive in the Zip64 form and
    // from the same archive with each lie in its Zip64 end record and locator, or in
    // its first entry's Zip64 block (settings byte 0).
    const std::vector<uint8_t> sound = Zip64Archive();
    for (const char* target : {"ReadDirectory", "Extract"})
        Write(root / target, "zip64", std::string(1, '\0') + std::string(sound.begin(), sound.end()));
    const std::pair<const char*, std::vector<std::pair<std::string, TZip64Lie>>> lieSets[] = {
        {"zip64-lie", Zip64Lies()}, {"zip64-entry-lie", Zip64EntryLies()}};
    for (const auto& [prefix, lies] : lieSets) {
        int lie = 0;
        for (const auto& [name, values] : lies) {
            const std::vector<uint8_t> bytes = Zip64Archive(values);
            const std::string seed = prefix + std::to_string(++lie);
            for (const char* target : {"ReadDirectory", "Extract"})
                Write(root / target, seed, std::string(1, '\0') + std::string(bytes.begin(), bytes.end()));
        }
    }
    // Archives built to fill the disk, both forms of overlapping entries: for the
    // directory reader (which refuses them) and, read for listing, for extraction.
    const std::pair<const char*, std::string> bombs[] = {{"overlap-full", FullOverlapBomb(8, 4096)},
                                                         {"overlap-quoted", QuotedOverlapBomb(6, 4096)}};
    for (const auto& [name, bytes] : bombs) {
        Write(root / "ReadDirectory", name, std::string(1, '\0') + bytes);
        Write(root / "Extract", name, std::string(1, '\0') + bytes);
    }
    return 0;
}
