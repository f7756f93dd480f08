#pragma once
// Enumerations shared by the reading and the writing engine components.

#include <cstdint>

namespace quiba {

// What to do when the target of an extracted entry already exists.
enum TUZOverwriteMode : uint8_t { Prompt, Always, Never, ifNewer, ifOlder };

// What to do when an archive has no valid end record.
enum TIncompleteZipMode : uint8_t {
    izAssumeMulti,    // a part of a multi-disk set is missing: EIncompleteZip
    izAssumeBad,      // damaged: rebuild the directory from the local headers
    izAssumeNotAZip,  // not an archive at all: ENotAZipFile
};

// How the parts of a multi-disk archive are stored.
enum TMultiMode : uint8_t {
    mmNone,    // a single file
    mmSpan,    // one file of the same name on each removable disk
    mmBlocks,  // numbered files side by side: name.001, name.002 ...
};

// Why an entry was skipped (the values are passed to OnSkippingFile).
enum TSkipReason : uint8_t {
    skipBadPassword = 0,
    skipNoOverwrite = 1,
    skipOpenError = 2,  // writer only
    skipCreateError = 3,
};

}  // namespace quiba
