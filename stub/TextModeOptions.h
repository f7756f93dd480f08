#pragma once
// The self-extractor's command line. Without options a package shows its window where
// a display and Qt are at hand; any option makes it work in the terminal.

#include <optional>
#include <string>

namespace quiba::stub {

struct TTextModeOptions {
    enum TAction { Extract, List, Test, Help };
    TAction Action = Extract;
    // The folder to extract into; empty: the settings' folder, else the current one.
    std::string Folder;
    // The overwrite rule chosen on the command line (the TUZOverwriteMode order).
    std::optional<int> OverwriteMode;
    // True when the command line held anything at all.
    bool Given = false;
};

// Reads the arguments after the program's name. False with error set when one is not
// understood (an unknown option, a missing or wrong value, a word that is no option).
bool ParseTextModeOptions(int argc, char** argv, TTextModeOptions& options, std::string& error);

// The help text --help prints; program is the name the package was started by.
std::string TextModeUsage(const std::string& program);

}  // namespace quiba::stub
