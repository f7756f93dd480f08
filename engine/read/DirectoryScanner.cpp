#include "read/DirectoryScanner.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "format/ExtraFields.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

namespace quiba {
namespace {

constexpr uint8_t kLocalSignatureBytes[4] = {'P', 'K', 3, 4};

bool HasExeExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string ext = name.substr(dot);
    if (ext.size() != 4)
        return false;
    const char* want = ".EXE";
    for (size_t i = 0; i < 4; ++i) {
        char c = ext[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != want[i])
            return false;
    }
    return true;
}

// Finds the next plausible local header from the current position and leaves the
// stream at its signature. The search reads one byte at a time through the caller's
// buffered stream; after a mismatch the byte is tried again as a first byte.
bool FindLocalSignature(TStream& stream, const std::function<void()>& progress)
{
    size_t matched = 0;
    int64_t sinceProgress = 0;
    uint8_t byte = 0;
    while (stream.Read(&byte, 1) == 1) {
        if (++sinceProgress >= kScanProgressInterval) {
            sinceProgress = 0;
            if (progress)
                progress();
        }
        if (byte == kLocalSignatureBytes[matched]) {
            ++matched;
        } else {
            matched = byte == kLocalSignatureBytes[0] ? 1 : 0;
            continue;
        }
        if (matched < 4)
            continue;
        matched = 0;
        uint8_t version[2];
        if (stream.Read(version, 2) != 2)
            return false;
        // Real version-needed values are small; a high byte of 10 or more means the
        // signature bytes are just data.
        if (version[1] >= 10)
            continue;
        stream.Seek(-6, soCurrent);
        return true;
    }
    return false;
}

}  // namespace

int64_t ScanStartFor(const std::string& archiveName)
{
    return HasExeExtension(archiveName) ? kSelfExtractorScanStart : 0;
}

bool ScanLocalHeaders(TStream& stream, int64_t start, const TNameCodec& names, TSortedZip& list,
                      const std::function<void()>& progress)
{
    stream.SetPosition(start);
    if (!FindLocalSignature(stream, progress))
        return false;
    std::vector<uint8_t> extra;
    for (;;) {
        auto entry = std::make_unique<TZipHeaderInfo>();
        entry->SetOemNames(names.Legacy);
        entry->SetNameEncoding(names.Encoding);
        if (!entry->LoadLocal(stream))
            break;
        // The extra field's Zip64 block holds the sizes the classic fields cannot; its
        // presence also widens the data descriptor's sizes to 8 bytes.
        const int64_t extraStart = stream.Position();
        extra.resize(entry->LocalExtraLength);
        const int64_t got = stream.Read(extra.data(), static_cast<int64_t>(extra.size()));
        extra.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
        stream.SetPosition(extraStart + entry->LocalExtraLength);
        const bool zip64 = FindExtraBlock(extra, kExtraZip64).has_value();
        ApplyZip64Local(*entry, extra);
        int64_t skip = static_cast<int64_t>(entry->CompressedSize);
        if (entry->UsesDescriptor())
            skip += static_cast<int64_t>(zip64 ? kDataDescriptorSize + 8 : kDataDescriptorSize);
        // Entries follow one another, so each lands after the previous one and the
        // physical-order list only ever appends.
        list.Add(entry.get());
        entry.release();
        stream.Seek(skip, soCurrent);
    }
    return true;
}

}  // namespace quiba
