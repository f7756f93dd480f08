#pragma once
// Where an extracted entry goes and what happens to the file there: the destination
// path built from the stored name (confined below the destination folder), the
// overwrite policy, creating the output file (replacing links and, when allowed,
// read-only files) and giving the finished file its date and attributes.
//
// Stored names and RootDir use "\" (the archive's form). Destinations are native
// paths, as DestDir is; they are turned into engine paths only to reach the file
// system helpers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/DosDateTime.h"
#include "base/Stream.h"
#include "format/ZipTypes.h"

namespace quiba {

class TZipHeaderInfo;

// A stored path made harmless: "/" and "\" both separate, a drive "X:" and leading
// separators are dropped, "." components vanish, ".." removes the component before it
// (and nothing at the top), and NUL bytes become "_" (the system would cut the name
// there). The result is relative, "\"-separated, without leading or trailing "\".
std::string ConfinedRelativePath(std::string_view stored);

// The stored directory with RootDir taken off its front (compared ignoring case of
// A-Z); unchanged when it does not start with RootDir.
std::string StripRootDir(const std::string& directory, const std::string& rootDir);

// The native path an entry extracts to: below destDir (below the current folder when
// destDir is empty) whatever the stored name says. With recreateDirs the stored
// directory (less rootDir) is kept under destDir; otherwise only the file name is used.
// A directory entry (empty file name) gives its folder.
std::string ExtractDestination(const std::string& destDir, const std::string& rootDir, const TZipHeaderInfo& entry,
                               bool recreateDirs);

// The folder part of a native path ("" when it has none).
std::string NativeFolderOf(const std::string& nativePath);

// The ifNewer / ifOlder rule for an existing target: overwrite only when the entry is
// strictly newer (older) than the file; equal dates never overwrite. Other modes are
// not decided here.
bool DateAllowsOverwrite(TUZOverwriteMode mode, TDateTime entryDate, TDateTime fileDate);

// True when something that is not a folder sits at the native path (a file, a link,
// also a dangling link).
bool TargetExists(const std::string& nativePath);

// Creates the output file at the native path, replacing what is there: a symbolic link
// is removed first (the file it names is never written). A read-only file is refused
// (also for a privileged process, which the system would let through) unless
// replaceReadOnly is on: then its read-only attribute is cleared and creation tried
// once more. Returns nothing when the file cannot be created.
std::unique_ptr<TStream> CreateOutputFile(const std::string& nativePath, bool replaceReadOnly);

// Creates the output file only when nothing sits at the native path yet (the usual
// case, settled by one system call). Returns nothing otherwise, having touched
// nothing: the caller then takes the way of an existing target.
std::unique_ptr<TStream> CreateNewOutputFile(const std::string& nativePath);

// Gives a finished file the entry's modification time (from the extended timestamp
// when the entry has one, else the MS-DOS date after its validation; a date that is
// still impossible, such as 30 February, leaves the file's own date) and, when
// retainAttributes is on, its attributes: for an entry made on a Unix host that stored
// a mode, its permission bits (set-user-ID, set-group-ID and sticky only with
// keepSpecialBits), otherwise the read-only attribute. A link entry's file gets no mode.
// Everything goes through the open file's handle, after its last write: no path is
// looked up again, and nothing that took the path's place meanwhile is touched.
void ApplyEntryDateAndAttributes(int handle, const TZipHeaderInfo& entry, bool retainAttributes,
                                 bool keepSpecialBits = false);

}  // namespace quiba
