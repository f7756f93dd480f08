/*
 * Turns a package's settings lines into the stub's setup. Lines are read by index onto fixed
 * defaults, macros in the directory line are expanded against the run folder and the system
 * folders, and the alignment and overwrite numbers are parsed strictly. Every folder gets a
 * trailing "/", which macro expansion relies on, so ":WIN\Apps\" becomes "/usr/Apps\" before its
 * backslashes are turned into slashes. The texts reporting an extraction's result are built here
 * too.
 */
#include "StubSetup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "SfxSettingsLines.h"

namespace quiba::stub {

using namespace quiba::sfx;

std::string WithSeparator(const std::string& folder)
{
    // An empty folder becomes "/", and a folder already ending in "/" comes back unchanged, so
    // applying this twice adds nothing.
    return !folder.empty() && folder.back() == '/' ? folder : folder + '/';
}

std::string PackageFolder(const std::string& packagePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // canonical follows links, so /proc/self/exe gives the real file. When it fails, absolute only
    // prefixes the current folder, without resolving anything. parent_path then drops the file
    // name: "/opt/pkg/setup" gives "/opt/pkg/".
    fs::path real = fs::canonical(packagePath, error);
    if (error)
        real = fs::absolute(packagePath, error);
    return WithSeparator(real.parent_path().string());
}

std::string ExtractionResultText(int total, int extracted)
{
    if (extracted == total)
        return "All files (" + std::to_string(total) + ") were extracted";
    return "Some files were not extracted (All Files: " + std::to_string(total) +
           "; Extracted: " + std::to_string(extracted) + ")";
}

TSystemFolders TSystemFolders::Current()
{
    const char* temp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. Trailing slashes are stripped but a lone "/" is
    // kept: "/var/tmp//" gives "/var/tmp".
    std::string folder = temp && *temp ? temp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Aggregate order is Temp, Windows, System, so ":WIN\" means /usr and ":SYS\" means /usr/bin.
    return {folder, "/usr", "/usr/bin"};
}

std::string ExpandMacros(std::string text, const std::string& dirFolder, const TSystemFolders& folders)
{
    const std::pair<std::string_view, const std::string&> macros[] = {
        {kMacroDirText, dirFolder},
        {kMacroTempText, folders.Temp},
        {kMacroSysText, folders.System},
        {kMacroWinText, folders.Windows},
    };
    for (const auto& [macro, folder] : macros) {
        const std::string expansion = WithSeparator(folder);
        // The search resumes after the inserted folder, so text inside that folder is not searched
        // again for the same macro.
        for (size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + expansion.size()))
            text.replace(at, macro.size(), expansion);
    }
    return text;
}

bool ReadSettingsInteger(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!(c >= '0' && c <= '9') && !(i == 0 && (c == '-' || c == '+')))
            return false;
    }
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // Where long is wider than int, this keeps only int values: "3000000000" is refused rather
    // than wrapped.
    if (end == text.c_str() || *end != '\0' || number < -2147483647L - 1 || number > 2147483647L)
        return false;
    value = static_cast<int>(number);
    return true;
}

TStubSetup ApplySettings(const std::vector<std::string>& lines, const std::string& runFolder,
                         const TSystemFolders& folders)
{
    TStubSetup setup;
    // A missing line reads as empty, so a short settings list behaves like one padded with blank
    // lines.
    auto line = [&lines](int index) { return index < static_cast<int>(lines.size()) ? lines[index] : std::string(); };
    setup.Command = line(slCommand);

    const std::string directory = line(slDirectory);
    if (directory.empty()) {
        setup.CustomFolder = WithSeparator(runFolder);
    } else if (directory == kMacroTempText) {
        setup.UseTemp = true;
    } else {
        // The builder's user writes Windows separators after the macros (":WIN\Apps\");
        // here they are folder separators.
        setup.CustomFolder = ExpandMacros(directory, runFolder, folders);
        for (char& c : setup.CustomFolder)
            if (c == '\\')
                c = '/';
    }
    if (!line(slCaption).empty())
        setup.Title = line(slCaption);
    if (!line(slMessage).empty()) {
        setup.Welcome = line(slMessage);
        setup.Bold = line(slBold) == "TRUE";
    }
    if (!line(slButtonCaption).empty())
        setup.ExtractCaption = line(slButtonCaption);
    if (!line(slAlignment).empty()) {
        int alignment = 0;
        // A bad alignment such as "3" returns with Complete false. Home page, read-only
        // replacement and overwrite mode then keep their defaults.
        if (!ReadSettingsInteger(line(slAlignment), alignment) || alignment < waLeft || alignment > waCenter)
            return setup;
        setup.Alignment = alignment;
    }
    setup.HomePage = line(slUrl);
    setup.ReplaceReadOnly = line(slReplaceReadOnly) == "TRUE";
    int mode = 0;
    // An empty overwrite line also fails to parse, so such a package never reaches Complete. Only
    // 0 to 4 are accepted.
    if (!ReadSettingsInteger(line(slOverwriteMode), mode) || mode < 0 || mode > 4)
        return setup;
    setup.OverwriteMode = mode;
    setup.Complete = true;
    return setup;
}

}  // namespace quiba::stub
