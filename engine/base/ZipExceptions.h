#pragma once
// The exceptions that end an engine operation. Each carries one message; per-entry
// problems never raise (the entry is skipped through an event instead).

#include "base/Exception.h"

namespace quiba {

#define QUIBA_ENGINE_EXCEPTION(Name)            \
    class Name : public Exception {             \
    public:                                     \
        using Exception::Exception;             \
    }

QUIBA_ENGINE_EXCEPTION(EUserCanceled);            // "User Aborted Operation"
QUIBA_ENGINE_EXCEPTION(EIncompleteZip);           // a part of a multi-disk set is missing
QUIBA_ENGINE_EXCEPTION(ENotAZipFile);             // no end record, nothing recoverable
QUIBA_ENGINE_EXCEPTION(EBadZipFile);              // the directory contradicts itself
QUIBA_ENGINE_EXCEPTION(EFatalUnzipError);         // the archive ends before the data does
QUIBA_ENGINE_EXCEPTION(EBiggerThanUncompressed);  // output would exceed the stored size
QUIBA_ENGINE_EXCEPTION(ECantWriteUCF);            // the extracted file cannot be written
QUIBA_ENGINE_EXCEPTION(ENotEnoughRoom);           // no room on the target disk

#undef QUIBA_ENGINE_EXCEPTION

// A file of a set of numbered parts is not there: the run cannot go on without it.
class EMissingPart : public EFatalUnzipError {
public:
    using EFatalUnzipError::EFatalUnzipError;
};

inline constexpr const char* kUserAbortedOperation = "User Aborted Operation";

}  // namespace quiba
