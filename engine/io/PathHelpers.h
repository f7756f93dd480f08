#pragma once
// Small path, name and file helpers of the engine. Paths are engine paths ("\"
// separators, see platform/NativePath.h); a native path without backslashes works too.

#include <string>
#include <string_view>

#include "base/DosDateTime.h"

namespace quiba {

namespace platform {
class TVolumeProvider;
}

// The last / first n characters (bytes); the whole text when it is shorter.
std::string RightStr(std::string_view text, int n);
std::string LeftStr(std::string_view text, int n);

bool DirExists(const std::string& path);
// A file, not a directory.
bool FileExists(const std::string& path);
// Creates every missing folder of the path; true when the folder exists afterwards.
bool ForceDirectories(const std::string& path);

// In place: every "\" becomes "/", or every "/" becomes "\".
void ToForwardSlashes(std::string& text);
void ToBackslashes(std::string& text);

// The characters that make a name a pattern.
inline constexpr std::string_view kWildcardChars = "*?<>|";

// True when the text holds one of * ? < > |
bool HasWildcards(std::string_view text);

// The file's modification date after the MS-DOS date validation, as a date-time; the
// current date and time when the file has none.
TDateTime FileAgeDateTime(const std::string& path);

// Through the OEM code page and back; what it cannot hold becomes "?".
std::string OemRoundTrip(std::string_view text);

// An empty string for none.
std::string CopyText(const char* text);

// Creates an unused file "QVZ..." in the folder and returns its path; empty on failure.
std::string TempFileName(const std::string& folder);

// The volume label (at most 13 characters); empty when there is none.
std::string GetVolumeLabel(platform::TVolumeProvider& volumes, const std::string& root);
// Clears the old label, then writes the new one. False when the volume refused.
bool SetVolumeLabel(platform::TVolumeProvider& volumes, const std::string& root, const std::string& label);

// Every component in its MS-DOS short form (POSIX: the path unchanged).
std::string ShortName(const std::string& path);

}  // namespace quiba
