/*
 * Parses the command line in one pass from left to right. Each word is matched against short and
 * long option names, and options that need a value take it from "--name=value" or from the next
 * argument. Later options override earlier ones, so "-l -t" tests and a second -o replaces the
 * first. The overwrite choice is mapped by name onto the engine's mode numbers.
 */
#include "TextModeOptions.h"

#include <string_view>

namespace quiba::stub {

namespace {

struct TOverwriteName {
    std::string_view Name;
    int Mode;  // the TUZOverwriteMode order
};

// Names match exactly and case-sensitively, so "Always" is refused.
constexpr TOverwriteName kOverwriteNames[] = {
    {"ask", 0}, {"always", 1}, {"never", 2}, {"newer", 3}, {"older", 4},
};

bool ReadOverwriteMode(std::string_view name, std::optional<int>& mode)
{
    for (const auto& known : kOverwriteNames)
        if (known.Name == name) {
            mode = known.Mode;
            return true;
        }
    return false;
}

// Splits "--name=value" into name and value; value stays empty without "=".
bool SplitLongOption(std::string_view word, std::string_view& name, std::string_view& value)
{
    const size_t equals = word.find('=');
    // name is set even without "=", so "--list" is compared as a whole.
    name = word.substr(0, equals);
    if (equals == std::string_view::npos)
        return false;
    value = word.substr(equals + 1);
    return true;
}

}  // namespace

bool ParseTextModeOptions(int argc, char** argv, TTextModeOptions& options, std::string& error)
{
    // options is reset first. Given is true for any argument, even one that then fails to parse.
    options = {};
    options.Given = argc > 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        std::string_view name = word;
        std::string_view value;
        // Only words starting with "--" are split at "=". "-d=x" stays one word and is reported as
        // an unknown option.
        const bool hasValue = word.rfind("--", 0) == 0 && SplitLongOption(word, name, value);
        auto takeValue = [&](std::string_view& into) {
            if (hasValue) {
                into = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            // The next word is taken whatever it is: "-d -l" extracts into a folder named "-l".
            into = argv[++i];
            return true;
        };
        if (name == "-h" || name == "--help") {
            options.Action = TTextModeOptions::Help;
        } else if (name == "-l" || name == "--list") {
            options.Action = TTextModeOptions::List;
        } else if (name == "-t" || name == "--test") {
            options.Action = TTextModeOptions::Test;
        } else if (name == "-d" || name == "--directory") {
            std::string_view folder;
            if (!takeValue(folder))
                return false;
            // "--directory=" gives an empty value, which is refused here rather than meaning the
            // default folder.
            if (folder.empty()) {
                error = "option " + std::string(name) + " needs a folder";
                return false;
            }
            options.Folder = folder;
        } else if (name == "-o" || name == "--overwrite") {
            std::string_view mode;
            if (!takeValue(mode))
                return false;
            if (!ReadOverwriteMode(mode, options.OverwriteMode)) {
                error = "unknown overwrite choice: " + std::string(mode) + " (ask, always, never, newer or older)";
                return false;
            }
        } else {
            // A word starting with "-" is reported as an unknown option, anything else as an
            // unexpected argument.
            error = (word.rfind("-", 0) == 0 ? "unknown option: " : "unexpected argument: ") + std::string(word);
            return false;
        }
        // This runs after the branch, so "--list=x" has already set the action but the parse still
        // fails.
        if (hasValue && name != "-d" && name != "--directory" && name != "-o" && name != "--overwrite") {
            error = "option " + std::string(name) + " takes no value";
            return false;
        }
    }
    return true;
}

std::string TextModeUsage(const std::string& program)
{
    // The exit statuses described match the values of TTextModeStatus.
    return "Usage: " + program + " [OPTION]...\n"
           "Extracts the files of this self-extracting package. Without options it shows its\n"
           "window where a desktop can show one; with any option, or without a display, it\n"
           "works in this terminal.\n"
           "\n"
           "  -d, --directory=FOLDER  extract into FOLDER (default: the folder the package\n"
           "                          names, else the current folder)\n"
           "  -o, --overwrite=CHOICE  what to do with a file that exists already: ask, always,\n"
           "                          never, newer (replace an older file), older (replace a\n"
           "                          newer file); default: ask when standard input is a\n"
           "                          terminal, else the package's own rule\n"
           "  -l, --list              list the files without extracting them\n"
           "  -t, --test              test the files without extracting them\n"
           "  -h, --help              show this help and end\n"
           "\n"
           "Exit status: 0 when every file was extracted (or listed, or passed the test),\n"
           "1 when some were not, 2 when nothing could be done.\n";
}

}  // namespace quiba::stub
