// Tests every entry of an arbitrary archive in memory: ReadDirectory, then TestEntry on
// each entry (nothing is written to disk); a small archive is tested first in one run
// with workers decoding ahead, whose verdicts the single tests must repeat. The first byte picks the settings: the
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
    // A small archive is first tested in one run with two workers decoding ahead; the
    // directory is then read again (verdicts are forgotten) and each entry tested on
    // its own, on this thread alone. Where nothing but the data decides (no password,
    // no handlers), the verdicts must agree.
    const int count = std::min(zip.EntryCount(), kMaxEntries);
    std::vector<int> runVerdicts(static_cast<size_t>(count), -1);
    const bool compare = zip.EntryCount() <= kMaxEntries && (options & 0x0B) == 0;
    if (compare) {
        zip.Workers = 2;
        zip.DoAll = true;
        try {
            zip.TestEntries([&](int index, bool good, const std::string&) {
                if (index >= 0 && index < count)
                    runVerdicts[static_cast<size_t>(index)] = good ? 1 : 0;
            });
            zip.ReadDirectory();
        } catch (const Exception&) {
            return 0;
        }
        if (zip.EntryCount() != count)
            __builtin_trap();
    }
    for (int i = 0; i < count; ++i) {
        int verdict = -1;
        try {
            verdict = zip.TestEntry(i) ? 1 : 0;
        } catch (const Exception&) {
        }
        const int inRun = runVerdicts[static_cast<size_t>(i)];
        if (compare && verdict != -1 && inRun != -1 && verdict != inRun)
            __builtin_trap();
    }
    return 0;
}
