// Feeds arbitrary bytes to TVOZEvOvo::ReadDirectory and then to every entry query.
// The first byte picks the settings (incomplete-archive mode, sort order, name
// conversion, an ".exe" name, whether other parts and a directory copy "exist");
// the rest is the archive. Every part and copy file the reader asks for reads the
// same bytes, so the multi-disk paths run too. Engine exceptions are expected
// results; crashes, hangs, leaks and sanitizer reports are findings.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "MemoryArchive.h"
#include "base/Stream.h"
#include "read/VOZEvOvo.h"

namespace {

using namespace quiba;

using fuzz::TFixedVolumes;
using TMemoryReader = fuzz::TMemoryArchive;

void QueryEverything(TMemoryReader& zip)
{
    const int count = std::min(zip.EntryCount(), 300);
    for (int i = 0; i < count; ++i) {
        (void)zip.EntryFullName(i);
        (void)zip.EntryDateTime(i);
        (void)zip.EntryPackedSize(i);
        (void)zip.EntrySize(i);
        (void)zip.EntryAttributes(i);
        (void)zip.EntryEncrypted(i);
        zip.SetEntrySelected(i, (i & 1) != 0);
        try {
            (void)zip.EntryComment(i);
        } catch (const Exception&) {
        }
    }
    try {
        (void)zip.ArchiveComment();
        (void)zip.ArchiveSize();
    } catch (const Exception&) {
    }
    for (int mode = ByName; mode <= ByNone; ++mode) {
        zip.SortEntries(static_cast<TZipSortMode>(mode));
        if (zip.EntryCount() > 0)
            (void)zip.EntryName(zip.EntryCount() - 1);
    }
    try {
        (void)zip.EntryName(zip.EntryCount());
    } catch (const EListError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    TMemoryReader zip(std::vector<uint8_t>(data + 1, data + size), (options & 0x40) != 0);
    TFixedVolumes volumes;
    zip.SetVolumeProvider(volumes);
    zip.IncompleteZipMode = static_cast<TIncompleteZipMode>((options & 3) % 3);
    zip.SortMode = static_cast<TZipSortMode>((options >> 2) & 7);
    zip.OEMConvert = (options & 0x20) != 0;
    zip.KeepZipOpen = (options & 0x80) != 0;
    zip.SetZipName((options & 0x10) ? "/fuzz/input.exe" : "/fuzz/input.zip");
    try {
        zip.ReadDirectory();
    } catch (const Exception&) {
        return 0;
    }
    QueryEverything(zip);
    return 0;
}
