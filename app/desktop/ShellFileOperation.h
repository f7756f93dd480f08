#pragma once
// ExplorerLikeOperation: copy, move, delete or rename files the way a file manager does
// it, with the program's own question before an existing file is replaced.
//
// Sources and targets are lists of paths, each followed by a NUL character, with one
// more NUL at the end. One target with several sources (or a target that is an
// existing folder) names the folder that receives them under their own names; with
// fofMultiDestFiles the targets pair with the sources one by one.
//
// Nothing is ever half done: a copy is written to a temporary file beside the target
// and put in place by one rename once it is complete, so a failed copy leaves the
// target as it was. A move is a rename; across file systems it is a complete copy
// followed by removing the original, and when the original cannot be removed the copy
// is taken back, so the file is always whole in exactly one place.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <system_error>

namespace quiba::app {

class TPrompts;

// Operations (the shell's codes).
enum TShellOperation : int { foMove = 1, foCopy = 2, foDelete = 3, foRename = 4 };

// Flags (the shell's values; the ones this implementation acts on are marked). Failures
// are never shown here: the caller reports ErrorText.
enum TShellFlags : int {
    fofMultiDestFiles = 0x1,      // acted on: targets pair with sources
    fofConfirmMouse = 0x2,
    fofSilent = 0x4,              // no progress window (there is none anyway)
    fofRenameOnCollision = 0x8,
    fofNoConfirmation = 0x10,     // acted on: replace without asking
    fofAllowUndo = 0x40,
    fofFilesOnly = 0x80,
    fofSimpleProgress = 0x100,
    fofNoConfirmMkdir = 0x200,
    fofNoErrorUI = 0x400,
};

// Builds and splits the NUL-separated path lists.
QString ShellPathList(const QStringList& paths);
QStringList SplitShellPathList(const QString& list);

class TShellFileOperation {
public:
    explicit TShellFileOperation(TPrompts& prompts);

    // Runs the operation; true when every file was handled. False when a file failed
    // or the user declined to replace a file (ErrorText then says which and why).
    bool Run(const QString& sources, int flags, int operation, const QString& targets);

    // The reason of the last failure, empty after a success or a declined replacement.
    QString ErrorText;
    // True when the user declined to replace an existing file.
    bool Aborted = false;

    // File-system primitives; tests replace them to simulate failures (a full disk,
    // a move across file systems, an original that cannot be removed).
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> RenamePath;
    std::function<std::error_code(const std::filesystem::path& path)> RemovePath;
    // Copies the bytes of from into the already created file to (opened for writing
    // with truncation) and makes them durable.
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> CopyData;

private:
    bool CopyOne(const std::filesystem::path& from, const std::filesystem::path& to);
    bool MoveOne(const std::filesystem::path& from, const std::filesystem::path& to);
    bool DeleteOne(const std::filesystem::path& path);
    // Asks before replacing; false when the user declined.
    bool MayReplace(const std::filesystem::path& target, int flags);
    bool Fail(const QString& text);

    TPrompts& prompts_;
};

// The routine the commands call: runs one TShellFileOperation.
bool ExplorerLikeOperation(TPrompts& prompts, const QString& sources, int flags, int operation,
                           const QString& targets);

}  // namespace quiba::app
