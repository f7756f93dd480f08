#pragma once
// What every quiba-cli command shares: exit codes, messages on standard error, the
// progress line, the password (from a prompt with echo off or from a file, never from
// the command line), Ctrl-C as an engine cancel, and the engine events that report
// problems with single entries.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "write/VUDEvu.h"

namespace quiba::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitSomeFailed = 1,  // some entries failed or were skipped, or the operation failed
    kExitUsage = 2,
    kExitUnreadable = 3,  // the archive cannot be read
};

// Thrown by option parsing; main prints the text and the command's usage line.
struct UsageError {
    std::string text;
};

extern const char* const kProgramName;

// A terminal for the progress line, the overwrite question and the password prompt.
class Terminal {
public:
    static bool StdoutIsTerminal();
    static bool StderrIsTerminal();
    // True when a question can be asked: standard input is a terminal and the
    // controlling terminal (/dev/tty) can be opened.
    static bool CanAsk();
    // Reads one line from /dev/tty after printing prompt there; echo off when secret.
    // False when there is no terminal or input ended.
    static bool Ask(const std::string& prompt, std::string& answer, bool secret);
};

class Session {
public:
    explicit Session(bool quiet);

    TVUDEvu Engine;

    // ---- Messages -------------------------------------------------------------------
    // Names and comments from an archive reach the terminal escaped (control and
    // direction characters as "\x1b", "\n", "\u202e" ...), so that one name is one
    // line and no archive can steer the terminal; with raw names they are printed as
    // stored, for scripts that want the bytes.
    void SetRawNames(bool raw) { rawNames_ = raw; }
    bool RawNames() const { return rawNames_; }
    // A stored name as shown: "/" separators, escaped unless raw.
    std::string Shown(const std::string& storedName) const;
    // A comment as shown: its lines kept, escaped otherwise unless raw.
    std::string ShownComment(const std::string& comment) const;
    // A line on standard output unless quiet (the progress line is cleared first).
    // The line is shown escaped unless raw.
    void Info(const std::string& line);
    // "quiba-cli: subject: text" on standard error, escaped unless raw.
    void Error(const std::string& subject, const std::string& text);
    // "quiba-cli: ARCHIVE: warning: text" on standard error.
    void Warning(const std::string& text);
    // Reports every finding about the archive's directory as a warning, when it is
    // made (while reading the directory, testing or extracting).
    void ConnectFindings();
    int Findings() const { return findings_; }
    // An entry or file that failed or was skipped: an error line, and the run's exit
    // code becomes 1.
    void Failed(const std::string& subject, const std::string& text);
    int Failures() const { return failures_; }
    bool Quiet() const { return quiet_; }
    // Ends the run as cancelled (EUserCanceled) once SIGINT or SIGTERM arrived; for
    // loops of the program's own that the engine's cancel checks do not cover.
    void CheckInterrupted() const;

    // ---- Progress -------------------------------------------------------------------
    // Shown on standard error while it is a terminal and not quiet.
    void Progress(int percent, const std::string& name);
    void ClearProgress();

    // ---- Password -------------------------------------------------------------------
    // From the first line of the file ("-": standard input).
    void ReadPasswordFile(const std::string& path);
    // Asks on the terminal (twice when confirm is set); usage error without a terminal.
    void PromptPassword(bool confirm);

    // ---- Archive --------------------------------------------------------------------
    // Sets ZipName to the absolute form of path. When mustExist, a missing file, a
    // folder or an empty file is reported and the run ends with exit code 3.
    void OpenArchive(const std::string& path, bool mustExist);
    const std::string& ArchiveArg() const { return archiveArg_; }
    // Reads the directory; errors end the run with exit code 3.
    void ReadDirectory();

    // Installs the events every reading command reports through.
    void ConnectReadEvents();

private:
    enum class PasswordSource { None, File, Prompt };

    void OnBadPassword(int index, std::string& password);
    std::string EntryLabel(int index) const;

    bool quiet_ = false;
    bool rawNames_ = false;
    int findings_ = 0;
    bool progressShown_ = false;
    int lastPercent_ = -1;
    int failures_ = 0;
    PasswordSource passwordSource_ = PasswordSource::None;
    std::string archiveArg_;
    // Entries a password was asked for, so a wrong password is reported once.
    int passwordTries_ = 0;
    int passwordEntry_ = -1;
};

// Ends the run with an exit code after the message was given (main catches it).
struct ExitRequest {
    int code;
};

// Stored names use "\" in the engine; the command line and listings use "/".
std::string ToSlashes(std::string name);
std::string ToBackslashes(std::string name);

// Runs one engine call: archive errors become exit code 3, other engine errors exit
// code 1, both with the archive name on standard error. For a reading command a file
// that cannot be opened is the archive itself, so it counts as an archive error too.
int RunGuarded(Session& session, bool reading, const std::function<int()>& body);

// Parses the options of one command with getopt_long (GNU order: options may follow
// the arguments; "--" ends them) and returns the other arguments in order. handle gets
// each option's long name and its value. "-h"/"--help" prints help and exits 0.
struct OptionSpec {
    const char* longName;
    bool hasArgument;
    char shortName;  // 0: long only
};
std::vector<std::string> ParseOptions(int argc, char** argv, const std::vector<OptionSpec>& options,
                                      const char* help, const std::function<void(const std::string& name,
                                                                                 const std::string& value)>& handle);

// --threads N, the number of threads that compress or decode, is spelt alike on every
// command and has no short letter: -j means "junk paths", as in zip and unzip. The old
// spelling --jobs N is still taken for one release and no longer listed.
inline constexpr OptionSpec kThreadsOption{"threads", true, 0};
inline constexpr OptionSpec kOldJobsOption{"jobs", true, 0};
bool IsThreadsOption(const std::string& longName);
// The value of --threads: 1 to 256.
unsigned ParseThreads(const std::string& value);

// Command entry points: argc/argv start at the command name.
int CommandList(int argc, char** argv);
int CommandTest(int argc, char** argv);
int CommandExtract(int argc, char** argv);
int CommandAdd(int argc, char** argv);
int CommandRemove(int argc, char** argv);
int CommandComment(int argc, char** argv);
int CommandRepair(int argc, char** argv);
int CommandSfx(int argc, char** argv);

}  // namespace quiba::cli
