// quiba-cli: the zip engine on the command line. One command a run; the command sets
// the engine's properties, runs one engine operation and reports its events.

#include <cstdio>
#include <cstring>
#include <string>

#include "CliSession.h"
#include "OtherFormatCommands.h"

using namespace quiba::cli;

namespace {

const char* const kMainHelp =
    "Usage: quiba-cli COMMAND [OPTIONS] ARCHIVE [ARGUMENTS...]\n"
    "\n"
    "Commands:\n"
    "  list     list the entries of an archive\n"
    "  test     test the entries of an archive\n"
    "  extract  extract entries\n"
    "  add      add files and folders (makes the archive when missing; --split SIZE\n"
    "           writes a new archive as numbered blocks)\n"
    "  remove   remove entries\n"
    "  comment  show or set the archive comment or an entry comment\n"
    "  repair   copy the sound entries of a damaged archive into a new file\n"
    "  sfx      make a self-extracting program from an archive\n"
    "  convert  write a tar, 7z, rar, iso, cpio ... archive's entries into a new zip\n"
    "\n"
    "list, test and extract also read tar (with gzip, bzip2, xz, zstd, lz4, lzip or\n"
    "compress), 7z, rar, iso9660, cpio, ar and deb, cab, lha and xar archives and lone\n"
    "compressed files, recognised by their content.\n"
    "\n"
    "quiba-cli COMMAND --help describes a command and its options;\n"
    "quiba-cli --version (or -V) prints the version.\n"
    "\n"
    "Options follow zip and unzip: -r recurses, -j stores or extracts file names\n"
    "without their folders, and --threads N sets the number of threads of add, test\n"
    "and extract.\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  some entries failed or were skipped, or the operation failed\n"
    "  2  usage error\n"
    "  3  the archive cannot be read (missing, a folder, not a zip archive, damaged)\n"
    "\n"
    "Passwords are never taken from the command line: use --password to be asked\n"
    "on the terminal (echo off) or --password-file FILE. add encrypts with the\n"
    "traditional zip cipher, which every tool reads, or with --aes with AES-256\n"
    "(read by 7-Zip, WinZip and Quiba, not by old tools).\n";

// One row of the dispatch table: the word after the program name and the entry point it runs.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"list", CommandList},       {"test", CommandTest},     {"extract", CommandExtract},
    {"add", CommandAdd},         {"remove", CommandRemove}, {"comment", CommandComment},
    {"repair", CommandRepair},   {"sfx", CommandSfx},       {"convert", CommandConvert},
};

}  // namespace

int main(int argc, char** argv)
{
    // With no command the help goes to standard error as a usage error; asked-for help below goes
    // to standard output with exit code 0.
    if (argc < 2) {
        std::fputs(kMainHelp, stderr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    // These words are only looked for in the command position; a command's own --help is handled
    // by its option parsing.
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(kMainHelp, stdout);
        return kExitOk;
    }
    if (name == "--version" || name == "-V") {
        std::printf("%s %s\n", kProgramName, QUIBA_VERSION);
        return kExitOk;
    }
    // Exact, case-sensitive match against each row; a name that matches none falls through to the
    // unknown-command message.
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        try {
            // argc - 1 and argv + 1 make argv[0] the command name, as the entry points expect.
            return command.run(argc - 1, argv + 1);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "%s %s: %s\nTry '%s %s --help'.\n", kProgramName, command.name, e.text.c_str(),
                         kProgramName, command.name);
            return kExitUsage;
        } catch (const ExitRequest& e) {
            // Lines the command wrote to standard output are flushed before the code is returned.
            std::fflush(stdout);
            return e.code;
        }
    }
    // Unknown commands are usage errors, with a hint to the main help.
    std::fprintf(stderr, "%s: unknown command '%s'\nTry '%s --help'.\n", kProgramName, name.c_str(), kProgramName);
    return kExitUsage;
}
