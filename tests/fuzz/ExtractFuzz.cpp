// Tests every entry of an arbitrary archive in memory: ReadDirectory, then TestEntry on
// each entry (nothing is written to disk). The first byte picks the settings: the
// password ("pw" or none), whether OnBadPassword offers one more password, whether
// other parts of a set "exist" (every part reads the same bytes), OnDecrypt in place
// of the built-in cipher, and the sort order. Engine exceptions are expected results;
// crashes, hangs, leaks and sanitizer reports are findings.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MemoryArchive.h"
#include "base/Exception.h"

namespace {

using namespace quiba;
using namespace quiba::fuzz;

// Entries tested per input: enough for every path, bounded so one input stays quick.
constexpr int kMaxEntries = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    TMemoryArchive zip(std::vector<uint8_t>(data + 1, data + size), (options & 0x04) != 0);
    TFixedVolumes volumes;
    zip.SetVolumeProvider(volumes);
    zip.IncompleteZipMode = izAssumeBad;
    // Entries that overlap are read, so that the run's refusal of them is reached too.
    zip.ListOverlapping = true;
    zip.SortMode = static_cast<TZipSortMode>((options >> 4) & 7);
    zip.KeepZipOpen = (options & 0x80) != 0;
    zip.Password = (options & 0x01) ? "pw" : "";
    if (options & 0x02) {
        // One more password, then the same again (the handler gives up).
        zip.OnBadPassword = [](TVOZEvOvo&, int, std::string& password) {
            if (password != "other")
                password = "other";
        };
    }
    if (options & 0x08) {
        zip.OnDecrypt = [](TVOZEvOvo&, uint8_t* buffer, int length, const std::string&) {
            for (int i = 0; i < length; ++i)
                buffer[i] ^= 0x5A;
        };
    }
    zip.SetZipName("/fuzz/input.zip");
    try {
        zip.ReadDirectory();
    } catch (const Exception&) {
        return 0;
    }
    const int count = std::min(zip.EntryCount(), kMaxEntries);
    for (int i = 0; i < count; ++i) {
        try {
            (void)zip.TestEntry(i);
        } catch (const Exception&) {
        }
    }
    return 0;
}
