#pragma once
// Files written by extraction. Extraction replaces whatever sits at the target path,
// so these calls look at the path itself (lstat), never through a symbolic link: a
// link at the target is removed and a new file is made in its place, and the file
// the link pointed to stays untouched.
//
// Paths are engine paths (see NativePath.h).

#include <cstdint>
#include <string>

#include "base/Stream.h"

namespace quiba::platform {

enum class TPathKind { None, File, Directory, SymLink, Other };

// What the path itself is (a symbolic link is reported as such, not followed).
TPathKind PathKind(const std::string& path);

// Removes a file or a symbolic link (not a directory). True when it is gone.
bool RemoveFile(const std::string& path);

// A new file opened for writing. An existing file is truncated; the last path
// component is never followed when it is a symbolic link (creation fails instead), so
// a link that appears after the caller removed it cannot redirect the data. Raises
// EFOpenError with the reason when the file cannot be created.
class TNewFileStream : public TStream {
public:
    // Replace: an existing file is truncated. OnlyNew: anything at the path (a file,
    // a link, also a dangling one) makes creation fail, and nothing there is touched.
    enum TCreation { Replace, OnlyNew };
    explicit TNewFileStream(const std::string& path, TCreation creation = Replace);
    ~TNewFileStream() override;
    TNewFileStream(const TNewFileStream&) = delete;
    TNewFileStream& operator=(const TNewFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    // A full device gives a short count; other errors raise EWriteError.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int Handle() const override { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace quiba::platform
