#include "write/FileOps.h"

#include <filesystem>

#include "platform/NativePath.h"
#include "platform/TempName.h"

namespace quiba {
namespace fs = std::filesystem;

namespace {

// Renames, holding the old target aside under "$$$" so that it can be restored.
bool RenameOver(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    const fs::path aside = target.string() + "$$$";
    const bool hadTarget = fs::exists(fs::symlink_status(target, ec));
    if (hadTarget) {
        fs::rename(target, aside, ec);
        if (ec)
            return false;
    }
    fs::rename(source, target, ec);
    if (ec) {
        if (hadTarget)
            fs::rename(aside, target, ec);
        return false;
    }
    if (hadTarget)
        fs::remove(aside, ec);
    return true;
}

// Copies into a fresh temporary file beside the target, then renames it over the target.
bool CopyOver(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string temp = platform::ToNativePath(platform::CreateTempFile(platform::FromNativePath(folder.string())));
    if (temp.empty())
        return false;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    // The temporary file was made private: give the copy the source's permissions and,
    // as a copy by the file manager would, its modification time.
    if (!ec)
        fs::permissions(temp, fs::status(source, ec).permissions(), ec);
    if (!ec)
        fs::last_write_time(temp, fs::last_write_time(source, ec), ec);
    if (!ec)
        fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

bool MoveOrCopyFile(const std::string& source, const std::string& target, const TReportMessage& report)
{
    const fs::path from = platform::ToNativePath(source);
    const fs::path to = platform::ToNativePath(target);
    std::error_code ec;
    if (fs::equivalent(from, to, ec) && !ec)
        return true;
    const auto fail = [&] {
        if (report)
            report("Error", "Could not copy from " + source + " -> " + target);
        return false;
    };
    // A folder in the target's place is never moved aside or replaced.
    if (fs::is_directory(fs::symlink_status(to, ec)))
        return fail();
    // A rename between file systems fails (and puts the old target back), which is how
    // "different drives" is found out. POSIX shows no critical-error boxes, so there is
    // nothing to suppress meanwhile.
    if (RenameOver(from, to))
        return true;
    if (fs::is_regular_file(from, ec) && CopyOver(from, to))
        return true;
    return fail();
}

}  // namespace quiba
