/*
 * Turns the after-extraction line of the settings into something to start or open. Macros are
 * expanded first, and a line that names an existing file as a whole wins; only otherwise is it
 * split with SplitCommandLine, and its first word is checked. IsFile and IsProgram ask the file
 * system at call time, so the result depends on what the extraction just wrote.
 */
#include "AfterExtractCommand.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quiba::stub {

namespace {

bool IsFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a file; folders and
    // devices do not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsProgram(const std::string& path)
{
    // access checks execute permission for the real user, so an executable file the user may not
    // run counts as a document.
    return IsFile(path) && ::access(path.c_str(), X_OK) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // Example: run "a ""b"" c" d gives the three words run, a "b" c and d; the blanks inside the
    // quotes stay part of the word.
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                word += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            // A quote sets inWord even with nothing after it, so "" on its own yields one empty
            // word, an empty argument.
            inWord = true;
        } else if (!quoted && IsBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

TAfterExtractCommand ResolveAfterExtractCommand(const std::string& line, const std::string& extractFolder,
                                                const TSystemFolders& folders)
{
    TAfterExtractCommand command;
    // An empty line or the marker means no command, and it is returned before any macro is
    // expanded.
    if (line.empty() || line == kNoCommand)
        return command;
    const std::string expanded = ExpandMacros(line, extractFolder, folders);
    // The whole line is tried first, so a path with blanks works unquoted; it is split only when
    // no file has that exact name.
    if (IsFile(expanded)) {
        command.Kind = IsProgram(expanded) ? TAfterExtractCommand::Program : TAfterExtractCommand::Document;
        command.File = expanded;
        return command;
    }
    std::vector<std::string> words = SplitCommandLine(expanded);
    // No words is only possible when the expanded line is all blanks.
    if (words.empty()) {
        command.Kind = TAfterExtractCommand::Missing;
        command.File = expanded;
        return command;
    }
    command.File = words.front();
    words.erase(words.begin());
    // Missing and Document both leave Arguments empty; the remaining words are dropped.
    if (!IsFile(command.File)) {
        command.Kind = TAfterExtractCommand::Missing;
    } else if (IsProgram(command.File)) {
        command.Kind = TAfterExtractCommand::Program;
        command.Arguments = std::move(words);
    } else {
        command.Kind = TAfterExtractCommand::Document;
    }
    return command;
}

}  // namespace quiba::stub
