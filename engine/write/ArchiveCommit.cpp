/*
 * Implements the work-file commit. The constructor resolves the target through its links and
 * creates the work file. Commit sets the permissions and renames the work file over the target;
 * when the rename crosses file systems, it first copies the work file beside the target. The
 * destructor unlinks whatever work files remain unless committed_ was set. TArchiveOutputStream
 * checks each write against its size limit before passing it on.
 */
#include "write/ArchiveCommit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Format.h"
#include "base/ZipExceptions.h"
#include "platform/FileMode.h"
#include "platform/NativePath.h"
#include "platform/TempName.h"

namespace quiba {

namespace {

std::string FolderOf(const std::string& path)
{
    // Example: "/a/b.zip" gives "/a", "/b.zip" gives "/", and "b.zip" gives ".".
    const size_t pos = path.rfind('/');
    if (pos == std::string::npos)
        return ".";
    return pos == 0 ? std::string("/") : path.substr(0, pos);
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    // An empty path is rejected before stat; stat follows links, so a link to a folder counts as a
    // folder.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NewWorkFile(const std::string& folder)
{
    // CreateTempFile takes and returns engine paths, hence the conversions on both sides; an empty
    // name means it failed.
    const std::string name = platform::CreateTempFile(platform::FromNativePath(folder));
    if (name.empty())
        throw Exception(Format("Could not create a temporary file in %s", folder.c_str()));
    return platform::ToNativePath(name);
}

// A rename is only durable once the folder holding it is on the disk too.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is not an error: the rename has already taken place.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void CopyFileContents(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw Exception(Format("Could not copy from %s -> %s", source.c_str(), target.c_str()));
    // Opened without O_CREAT: the target must already exist, as a work file made by NewWorkFile
    // does.
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = out >= 0;
    std::vector<char> buffer(1 << 16);
    // ok carries every failure: a failed open skips the loop, and a read error or failed write
    // ends it.
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A count of zero is end of file and ends the loop as success; a negative count other than
        // EINTR is a failure.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as a failure, so a full disk cannot keep this loop
            // spinning.
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    // The copy is synced before it is closed, so its bytes are on disk before Commit renames it; a
    // failing close also counts.
    ok = ok && ::fsync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        throw Exception(Format("Could not copy from %s -> %s", source.c_str(), target.c_str()));
}

}  // namespace

// An archive reached through a symbolic link is replaced at the link's target: the
// link stays, and the work file is made on the target's file system.
TArchiveCommit::TArchiveCommit(std::string target, const std::string& workFolder)
    : target_(platform::FinalLinkTarget(target))
{
    // An existing workFolder is used; otherwise the work file goes into the folder of the resolved
    // target, after any links.
    work_ = NewWorkFile(IsDirectory(workFolder) ? workFolder : FolderOf(target_));
}

TArchiveCommit::~TArchiveCommit()
{
    // After a commit, work_ and besideWork_ have either become the archive by rename or been
    // unlinked already, so nothing may be removed.
    if (committed_)
        return;
    if (!work_.empty())
        ::unlink(work_.c_str());
    if (!besideWork_.empty())
        ::unlink(besideWork_.c_str());
}

void TArchiveCommit::CopyBesideTarget()
{
    besideWork_ = NewWorkFile(FolderOf(target_));
    CopyFileContents(work_, besideWork_);
}

void TArchiveCommit::Commit()
{
    // The permissions a new file would get from the umask (a work file has 0600).
    uint32_t mode = (program_ ? 0777u : 0666u) & ~platform::CurrentUmask();
    // Example: with umask 022 a new archive gets 0644 and a program 0755; an existing target that
    // is not a program keeps its own mode.
    if (!program_)
        mode = platform::GetFileMode(target_).value_or(mode);
    platform::SetFileMode(work_, mode);
    // Only EXDEV (another file system) takes the copy route; any other failure throws with the old
    // archive untouched.
    if (::rename(work_.c_str(), target_.c_str()) != 0) {
        if (errno != EXDEV)
            throw Exception(Format("Could not copy from %s -> %s (%s)", work_.c_str(), target_.c_str(),
                                   std::strerror(errno)));
        CopyBesideTarget();
        platform::SetFileMode(besideWork_, mode);
        if (::rename(besideWork_.c_str(), target_.c_str()) != 0)
            throw Exception(Format("Could not copy from %s -> %s (%s)", besideWork_.c_str(), target_.c_str(),
                                   std::strerror(errno)));
        ::unlink(work_.c_str());
    }
    // Set before the folder sync, which reports no failure, so a sync that does nothing still
    // leaves the commit standing.
    committed_ = true;
    SyncFolder(FolderOf(target_));
}

int64_t TArchiveOutputStream::Write(const void* buffer, int64_t count)
{
    const int64_t position = target_.Position();
    // Checked before writing, so no byte past limit_ reaches the target: with a limit of 100 at
    // position 90, a write of 10 goes through and a write of 11 throws.
    if (static_cast<uint64_t>(position) + static_cast<uint64_t>(count) > limit_)
        throw Exception(Format("The archive would grow past %llu bytes, more than it may hold",
                               static_cast<unsigned long long>(limit_)));
    // A short write from the target, such as on a full disk, becomes ENotEnoughRoom.
    if (target_.Write(buffer, count) != count)
        throw ENotEnoughRoom("Not enough room to write archive");
    return count;
}

int64_t TArchiveOutputStream::Seek(int64_t offset, int origin)
{
    return target_.Seek(offset, origin);
}

}  // namespace quiba
