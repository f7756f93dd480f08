// Xtrahead, the self-extractor: run as the front of a package, it reads its own file
// as an archive and extracts it, in a window where a desktop can show one, otherwise
// (or when given options) in the terminal. The program needs only the C library; the
// window is a module it carries inside itself and loads only when a display is there.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "DisplayProbe.h"
#include "StubSetup.h"
#include "TerminalConsole.h"
#include "TextModeOptions.h"
#include "TextModeRun.h"
#include "WindowHost.h"
#include "WindowModuleLoader.h"

namespace {

using namespace quiba::stub;

// The program's own file, whatever name or link it was started by; where /proc is not
// mounted (a bare chroot), the name it was started by.
std::string OwnFile(const char* startedAs)
{
    const std::string link = "/proc/self/exe";
    if (::access(link.c_str(), R_OK) == 0)
        return link;
    std::error_code error;
    const std::string name = startedAs ? startedAs : "";
    if (name.find('/') != std::string::npos)
        return std::filesystem::absolute(name, error).string();
    // Started through PATH: the first folder of PATH that holds the name.
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = (end > start ? folders.substr(start, end - start) : ".") + "/" + name;
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

std::string CurrentFolder()
{
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}

int RunInTerminal(const std::string& ownFile, const TTextModeOptions& options)
{
    TTerminalConsole console;
    return TTextModeRun(ownFile, console, options, WithSeparator(CurrentFolder())).Run();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string startedAs = argc > 0 && argv[0] ? argv[0] : "Xtrahead.bin";
    TTextModeOptions options;
    std::string error;
    if (!ParseTextModeOptions(argc, argv, options, error)) {
        std::cerr << startedAs << ": " << error << "\nTry '" << startedAs << " --help' for more information.\n";
        return tmFailed;
    }
    if (options.Action == TTextModeOptions::Help) {
        std::cout << TextModeUsage(startedAs);
        return tmAllExtracted;
    }
    const std::string ownFile = OwnFile(argv[0]);
    if (options.Given)
        return RunInTerminal(ownFile, options);
    if (!DisplayReachable()) {
        std::cerr << kNoDisplayNotice << std::endl;
        return RunInTerminal(ownFile, options);
    }
    const TWindowModule window(EmbeddedWindowModule());
    if (!window.Loaded()) {
        // The loader's own words go only to those who ask for them.
        std::cerr << kNoWindowNotice << std::endl;
        if (std::getenv("QUIBA_SFX_DEBUG"))
            std::cerr << window.Failure() << std::endl;
        return RunInTerminal(ownFile, options);
    }
    TWindowHost host(ownFile);
    return window.Run(host.Package(), argc, argv);
}
