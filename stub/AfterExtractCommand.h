#pragma once
// The command of a package's settings that runs after extraction: a program started
// with its arguments (no shell between, so nothing in the line is interpreted), or a
// document opened with the desktop's default program.

#include <string>
#include <vector>

#include "StubSetup.h"

namespace quiba::stub {

struct TAfterExtractCommand {
    enum TKind { None, Program, Document, Missing };
    TKind Kind = None;
    // The program or document (Missing: the file looked for).
    std::string File;
    std::vector<std::string> Arguments;
};

inline const std::string kNoCommand = "$NONE$";

// Splits a command line into words: blanks separate them, double quotes group (a
// doubled quote inside quotes is a quote itself), nothing else is special.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Resolves line 3 of the settings after an extraction into extractFolder. A line that
// names an existing file as a whole is that file (names with blanks need no quotes);
// otherwise the line is split like a command line, quotes grouping, and its first word
// is the file, the rest its arguments. Only a program (an executable file) gets the
// arguments; a document is opened by itself.
TAfterExtractCommand ResolveAfterExtractCommand(const std::string& line, const std::string& extractFolder,
                                                const TSystemFolders& folders);

}  // namespace quiba::stub
