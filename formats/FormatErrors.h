#pragma once
// The exceptions that end a run on an archive of another format. Problems with single
// entries never raise: they are reported through the component's events.

#include "base/Exception.h"

namespace quiba::formats {

// The file is no archive libarchive can read, or its first header cannot be decoded.
class EArchiveUnreadable : public Exception {
public:
    using Exception::Exception;
};

// The archive ends early, fails a checksum or cannot be decoded past some point: the
// entries before the damage were read.
class EArchiveDamaged : public Exception {
public:
    using Exception::Exception;
};

}  // namespace quiba::formats
