#pragma once
// Rebuilding an archive's entry list from its local headers, for archives whose
// central directory is missing or unusable.

#include <cstdint>
#include <functional>

#include "format/SortedZip.h"
#include "format/ZipNames.h"
#include "base/Stream.h"

namespace quiba {

// Where a scan starts: a self-extractor keeps its program in front of the archive,
// so a name ending in ".EXE" (any case) starts past it.
inline constexpr int64_t kSelfExtractorScanStart = 14000;
// The scan reports progress (and may be cancelled) after every this many bytes.
inline constexpr int64_t kScanProgressInterval = 10240;

int64_t ScanStartFor(const std::string& archiveName);

// Searches from start for the first local header signature whose version-needed
// field is plausible (high byte below 10), then reads local headers one after another,
// stepping over each entry's data (and its 16-byte descriptor when flag bit 3 is
// set), until something that is not a local header is met. The stream is left at
// that first byte. Entries are added to list (which must be empty), their names read
// as names tells.
//
// progress is called after every kScanProgressInterval bytes searched; it may throw
// to cancel. Returns false when the end of the data comes before any signature.
bool ScanLocalHeaders(TStream& stream, int64_t start, const TNameCodec& names, TSortedZip& list,
                      const std::function<void()>& progress);

}  // namespace quiba
