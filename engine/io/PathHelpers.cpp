/*
 * Thin wrappers that give the engine's path, name and file helpers their results on top of
 * std::filesystem and the platform layer. Each engine path is turned into a native one before
 * std::filesystem sees it, and the filesystem checks use the error_code overloads, so a missing or
 * unreadable path yields false instead of an exception. Volume labels, temporary names, short
 * names and the OEM round trip are passed to the platform; only the label length and the date
 * fallback are decided here.
 */
#include "io/PathHelpers.h"

#include <algorithm>
#include <filesystem>

#include "platform/CodePage.h"
#include "platform/FileAttributes.h"
#include "platform/NativePath.h"
#include "platform/ShortName.h"
#include "platform/TempName.h"
#include "platform/VolumeProvider.h"

namespace quiba {
namespace fs = std::filesystem;

std::string RightStr(std::string_view text, int n)
{
    // A negative n counts as 0; RightStr("archive.zip", 3) takes substr(8) and gives "zip", and an
    // n past the length returns the whole text.
    const size_t count = static_cast<size_t>(std::max(n, 0));
    return std::string(count >= text.size() ? text : text.substr(text.size() - count));
}

std::string LeftStr(std::string_view text, int n)
{
    return std::string(text.substr(0, static_cast<size_t>(std::max(n, 0))));
}

bool DirExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(platform::ToNativePath(path), ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    const auto status = fs::status(platform::ToNativePath(path), ec);
    // On an error fs::status reports no file, so a path that cannot be examined counts as absent.
    return !path.empty() && fs::exists(status) && !fs::is_directory(status);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string native = platform::ToNativePath(path);
    std::error_code ec;
    fs::create_directories(native, ec);
    // The result is checked afterwards instead of taken from create_directories, which reports
    // false when the folder already existed.
    return fs::is_directory(native, ec);
}

void ToForwardSlashes(std::string& text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
}

void ToBackslashes(std::string& text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
}

bool HasWildcards(std::string_view text)
{
    return text.find_first_of(kWildcardChars) != std::string_view::npos;
}

TDateTime FileAgeDateTime(const std::string& path)
{
    const auto dos = platform::GetFileDosDateTime(path);
    TDateTime value = 0;
    // A file without a date, or one whose validated date does not convert, falls back to the
    // current time.
    if (dos && DosDateTimeToDateTime(ValidateDosDateTime(*dos), value))
        return value;
    return Now();
}

std::string OemRoundTrip(std::string_view text)
{
    return platform::OemRoundTrip(text);
}

std::string CopyText(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string TempFileName(const std::string& folder)
{
    return platform::CreateTempFile(folder);
}

std::string GetVolumeLabel(platform::TVolumeProvider& volumes, const std::string& root)
{
    std::string label = volumes.ReadLabel(root);
    // The cut counts bytes: with 12 ASCII bytes followed by a two-byte character, label[13] is a
    // continuation byte, so cut steps back to 12 and the whole character is dropped.
    size_t cut = std::min<size_t>(label.size(), 13);
    // Never split a UTF-8 character.
    while (cut > 0 && cut < label.size() && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80)
        --cut;
    label.resize(cut);
    return label;
}

bool SetVolumeLabel(platform::TVolumeProvider& volumes, const std::string& root, const std::string& label)
{
    // The result of clearing is not checked; the return value is that of the second write alone.
    volumes.WriteLabel(root, {});
    return volumes.WriteLabel(root, label);
}

std::string ShortName(const std::string& path)
{
    return platform::ShortPathName(path);
}

}  // namespace quiba
