/*
 * Carries out shell-style copy, move, rename and delete requests on std::filesystem paths. Run
 * splits the NUL-terminated lists, checks the operation and pairs each source with its target,
 * then handles the pairs in order and stops at the first failure, which Fail records in ErrorText.
 * A copy goes through CopyOne, which writes a temporary file, copies the data, permissions and
 * time, and renames it in place. A move or rename tries a rename and falls back to CopyOne
 * followed by a removal, and a delete goes straight to RemovePath. The constructor sets the three
 * replaceable primitives to the real file-system calls.
 */
#include "app/desktop/ShellFileOperation.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "uibase/Prompts.h"

namespace quiba::app {

namespace fs = std::filesystem;

namespace {

// Reads errno at once, before a later call such as close can change it, as at the failed second
// open.
std::error_code LastError()
{
    return {errno, std::generic_category()};
}

// Copies the bytes and syncs them to the disk before reporting success: a copy that
// is later put in place of the target must not be a promise the disk has not kept.
std::error_code CopyFileData(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return LastError();
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        const std::error_code error = LastError();
        ::close(in);
        return error;
    }
    std::error_code error;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            // A read interrupted by a signal is retried, and any other failure ends the loop with
            // that error.
            if (errno == EINTR)
                continue;
            error = LastError();
            break;
        }
        // A write may take fewer bytes than asked, so the loop goes on from done until the chunk
        // is out. For example, with got 65536 and put 40000, the next write carries the remaining
        // 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = LastError();
                break;
            }
            done += put;
        }
        if (error)
            break;
    }
    // fsync runs only after a complete copy, and an error from close counts only when nothing
    // failed before, so the first failure is the one reported.
    if (!error && ::fsync(out) != 0)
        error = LastError();
    if (::close(out) != 0 && !error)
        error = LastError();
    ::close(in);
    return error;
}

QString Native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

QString Reason(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    // Any error, such as a target that does not exist yet, counts as not the same file.
    return fs::equivalent(a, b, error) && !error;
}

}  // namespace

QString ShellPathList(const QStringList& paths)
{
    QString list;
    // Example: a and b become "a\0b\0\0", and an empty list becomes a single NUL.
    for (const QString& path : paths)
        list += path + QChar(0);
    list += QChar(0);
    return list;
}

QStringList SplitShellPathList(const QString& list)
{
    QStringList paths;
    // Empty parts, from the doubled NUL at the end or an empty path, are skipped.
    for (const QString& part : list.split(QChar(0)))
        if (!part.isEmpty())
            paths << part;
    return paths;
}

TShellFileOperation::TShellFileOperation(TPrompts& prompts) : prompts_(prompts)
{
    RenamePath = [](const fs::path& from, const fs::path& to) {
        std::error_code error;
        fs::rename(from, to, error);
        return error;
    };
    RemovePath = [](const fs::path& path) {
        std::error_code error;
        // fs::remove returns false without an error when nothing was there, so that case is turned
        // into an error and a missing file counts as a failure.
        if (!fs::remove(path, error) && !error)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        return error;
    };
    CopyData = CopyFileData;
}

bool TShellFileOperation::Fail(const QString& text)
{
    ErrorText = text;
    return false;
}

bool TShellFileOperation::MayReplace(const fs::path& target, int flags)
{
    if (flags & fofNoConfirmation)
        return true;
    const int answer = prompts_.Message(
        QStringLiteral("Confirm File Replace"),
        QStringLiteral("This folder already contains a file named '%1'.\n\nWould you like to replace the existing file?")
            .arg(QString::fromStdString(target.filename().string())),
        MessageIcon::Question, mbYes | mbNo, mbYes);
    if (answer == mbYes)
        return true;
    // Declining sets Aborted and returns false without setting ErrorText, so the caller can tell a
    // refusal from a failure.
    Aborted = true;
    return false;
}

bool TShellFileOperation::CopyOne(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::is_regular_file(from, error))
        return Fail(QStringLiteral("Cannot copy %1: it is not a file").arg(Native(from)));
    // The temporary copy lives beside the target, so putting it in place is one rename
    // on one file system, and a failure before that leaves the target untouched.
    std::string pattern = (to.parent_path() / "QVZXXXXXX").string();
    // mkstemp puts a unique name in place of the six X and creates the file, so CopyData gets the
    // existing file it expects.
    const int handle = ::mkstemp(pattern.data());
    if (handle < 0)
        return Fail(QStringLiteral("Cannot copy %1 to %2: %3").arg(Native(from), Native(to), Reason(LastError())));
    ::close(handle);
    const fs::path temporary(pattern);
    auto undo = [&](const std::error_code& cause) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Fail(QStringLiteral("Cannot copy %1 to %2: %3").arg(Native(from), Native(to), Reason(cause)));
    };
    if ((error = CopyData(from, temporary)))
        return undo(error);
    std::error_code ignored;
    // Permissions and the modification time are carried over where possible, and their failures do
    // not fail the copy.
    fs::permissions(temporary, fs::status(from, ignored).permissions(), ignored);
    const auto modified = fs::last_write_time(from, ignored);
    if (!ignored)
        fs::last_write_time(temporary, modified, ignored);
    if ((error = RenamePath(temporary, to)))
        return undo(error);
    return true;
}

bool TShellFileOperation::MoveOne(const fs::path& from, const fs::path& to)
{
    std::error_code error = RenamePath(from, to);
    if (!error)
        return true;
    // Every error other than a cross-device link is final, and only that one leads to the
    // copy-and-remove path.
    if (error != std::errc::cross_device_link)
        return Fail(QStringLiteral("Cannot move %1 to %2: %3").arg(Native(from), Native(to), Reason(error)));
    // Another file system: a complete copy first, the original goes only after that.
    if (!CopyOne(from, to))
        return false;
    if ((error = RemovePath(from))) {
        // Keep the file in one place: the original stays, the copy is taken back.
        std::error_code ignored;
        fs::remove(to, ignored);
        return Fail(QStringLiteral("Cannot move %1 to %2: the original could not be removed (%3)")
                        .arg(Native(from), Native(to), Reason(error)));
    }
    return true;
}

bool TShellFileOperation::DeleteOne(const fs::path& path)
{
    if (const std::error_code error = RemovePath(path))
        return Fail(QStringLiteral("Cannot delete %1: %2").arg(Native(path), Reason(error)));
    return true;
}

bool TShellFileOperation::Run(const QString& sources, int flags, int operation, const QString& targets)
{
    ErrorText.clear();
    Aborted = false;
    const QStringList from = SplitShellPathList(sources);
    if (from.isEmpty())
        return Fail(QStringLiteral("No files were given"));
    if (operation == foDelete) {
        for (const QString& path : from)
            if (!DeleteOne(fs::path(path.toStdString())))
                return false;
        return true;
    }
    // foRename takes the same path as foMove below.
    if (operation != foCopy && operation != foMove && operation != foRename)
        return Fail(QStringLiteral("Unknown file operation %1").arg(operation));

    const QStringList to = SplitShellPathList(targets);
    std::vector<std::pair<fs::path, fs::path>> pairs;
    if (flags & fofMultiDestFiles) {
        if (to.size() != from.size())
            return Fail(QStringLiteral("Every file needs its own target"));
        for (int i = 0; i < from.size(); ++i)
            pairs.emplace_back(from[i].toStdString(), to[i].toStdString());
    } else {
        // Example: sources /a/x and /a/y with the target /b, an existing folder, pair as (/a/x,
        // /b/x) and (/a/y, /b/y). One source with a target that is not a folder pairs with the
        // target itself as its new name.
        if (to.size() != 1)
            return Fail(QStringLiteral("One target is needed"));
        const fs::path target(to.first().toStdString());
        std::error_code error;
        const bool folder = fs::is_directory(target, error);
        if (!folder && from.size() > 1)
            return Fail(QStringLiteral("The folder %1 does not exist").arg(Native(target)));
        for (const QString& source : from) {
            const fs::path path(source.toStdString());
            pairs.emplace_back(path, folder ? target / path.filename() : target);
        }
    }

    // Pairs run in order, and the first failure stops the rest while the pairs before it stay
    // done.
    for (const auto& [source, target] : pairs) {
        std::error_code error;
        if (!fs::exists(source, error))
            return Fail(QStringLiteral("Cannot find %1").arg(Native(source)));
        // A file copied or moved onto itself is already where it should be.
        if (SameFile(source, target))
            continue;
        // An existing folder as target is refused, and an existing file is replaced only with
        // MayReplace's consent.
        if (fs::exists(target, error)) {
            if (fs::is_directory(target, error))
                return Fail(QStringLiteral("Cannot replace the folder %1 with a file").arg(Native(target)));
            if (!MayReplace(target, flags))
                return false;
        }
        const bool done = operation == foCopy ? CopyOne(source, target) : MoveOne(source, target);
        if (!done)
            return false;
    }
    return true;
}

bool ExplorerLikeOperation(TPrompts& prompts, const QString& sources, int flags, int operation,
                           const QString& targets)
{
    // Each call uses a new object, so only the boolean result reaches the caller.
    return TShellFileOperation(prompts).Run(sources, flags, operation, targets);
}

}  // namespace quiba::app
