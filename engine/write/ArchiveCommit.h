#pragma once
// Where a rewritten archive is built and how it is put in place.
//
// An archive is always built in a work file and becomes the archive in one rename,
// after its bytes reached the disk: at every moment before that the old archive is
// on disk as it was, and a failure removes the work file. When the work folder lies
// on another file system than the archive (a rename cannot cross it), the work file is
// first copied to a second work file beside the archive, which is then renamed.
//
// Paths are native paths.

#include <cstdint>
#include <string>

#include "base/Stream.h"

namespace quiba {

class TArchiveCommit {
public:
    // Creates the work file ("QVZ...") in workFolder, or beside target when workFolder
    // is empty or does not exist. Raises Exception when no work file can be created.
    TArchiveCommit(std::string target, const std::string& workFolder);
    // Removes the work files unless the commit went through.
    ~TArchiveCommit();
    TArchiveCommit(const TArchiveCommit&) = delete;
    TArchiveCommit& operator=(const TArchiveCommit&) = delete;

    const std::string& WorkFile() const { return work_; }
    // The file replaced: the target, or where its chain of symbolic links ends.
    const std::string& Target() const { return target_; }

    // Puts the finished work file in place of the target (the caller has written,
    // synced and closed it). The work file gets the old archive's permissions, or
    // rw-rw-rw- less the umask for a new archive, as any file the user creates; a
    // program (see MakeProgram) gets rwxrwxrwx less the umask, as any program the user
    // builds. A target reached through a symbolic link is replaced at the link's
    // target; the link stays. Raises Exception when it cannot be done; the old archive
    // is then unchanged.
    void Commit();
    // The target is a program (a self-extracting package): it must be executable.
    void MakeProgram() { program_ = true; }

private:
    void CopyBesideTarget();

    std::string target_;
    std::string work_;
    std::string besideWork_;  // the copy beside the target, when one was needed
    bool committed_ = false;
    bool program_ = false;
};

// The stream every byte of a new archive goes through. It turns a short write (a full
// disk) into ENotEnoughRoom "Not enough room to write archive", and refuses to let the
// archive grow past the limit (what a signed 64-bit file offset reaches, unless a test
// sets less), before a byte beyond it is written.
class TArchiveOutputStream : public TStream {
public:
    static constexpr uint64_t kFormatLimit = 0x7FFFFFFFFFFFFFFFull;

    explicit TArchiveOutputStream(TStream& target, uint64_t limit = kFormatLimit) : target_(target), limit_(limit) {}

    int64_t Read(void* buffer, int64_t count) override { return target_.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return target_.Size(); }

private:
    TStream& target_;
    uint64_t limit_;
};

}  // namespace quiba
