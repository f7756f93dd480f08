/*
 * Runs a command-line session around the archive engine: Terminal tells whether a user can be
 * asked and reads one line from /dev/tty, hiding the echo for passwords, while Session owns the
 * engine and turns its callbacks (messages, findings, bad passwords, skipped entries, bad data,
 * bad CRCs) into lines on stderr and a failure count. Ctrl-C and SIGTERM only set a flag, which
 * the engine's ProcessMessages hook and CheckInterrupted turn into a cancel. OpenArchive records
 * the archive argument that later error lines name as their subject and hands the engine an
 * absolute name. RunGuarded maps what a command body throws to exit codes, and ParseOptions turns
 * argv into option callbacks plus the remaining operands.
 */
#include "CliSession.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <optional>
#include <termios.h>
#include <unistd.h>

#include "base/DisplayText.h"
#include "base/Exception.h"
#include "base/ZipExceptions.h"
#include "read/DirectoryFindings.h"

namespace quiba::cli {

const char* const kProgramName = "quiba-cli";

namespace {

// Set by the signal handler and never reset in this file, so after the first Ctrl-C every later
// check cancels.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int)
{
    interrupted = 1;
}

// Restores the terminal's echo when the password prompt ends, on every path out.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd)
    {
        // When fd is no terminal or its attributes cannot be read, nothing is changed and active_
        // stays false, so the destructor restores nothing.
        if (tcgetattr(fd_, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so the cursor moves on after Enter while the typed
        // characters stay hidden; TCSAFLUSH drops input typed before the prompt.
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (active_)
            tcsetattr(fd_, TCSANOW, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

// Overwrites a password held in a string before it is released.
void Wipe(std::string& text)
{
    // Stores through a volatile pointer cannot be dropped by the compiler as dead just because
    // clear() follows.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

bool IsArchiveError(const Exception& e)
{
    // These types mean the file could not be read as an archive at all; RunGuarded exits with
    // kExitUnreadable for them.
    return dynamic_cast<const ENotAZipFile*>(&e) || dynamic_cast<const EBadZipFile*>(&e) ||
           dynamic_cast<const EIncompleteZip*>(&e) || dynamic_cast<const EFatalUnzipError*>(&e) ||
           dynamic_cast<const EReadError*>(&e);
}

}  // namespace

// ---- Terminal ------------------------------------------------------------------------

bool Terminal::StdoutIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

bool Terminal::StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool Terminal::CanAsk()
{
    // Only an interactive run is asked anything: with standard input redirected (a
    // script, a pipe) questions get their refusing answer at once.
    if (isatty(STDIN_FILENO) != 1)
        return false;
    // Opening /dev/tty also proves there is a controlling terminal; the descriptor is closed at
    // once because Ask opens its own.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool Terminal::Ask(const std::string& prompt, std::string& answer, bool secret)
{
    answer.clear();
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    {
        // The guard exists only for secret prompts, and the enclosing block ends its life so echo
        // is restored before fd is closed.
        std::optional<EchoOff> echo;
        if (secret)
            echo.emplace(fd);
        if (write(fd, prompt.data(), prompt.size()) >= 0) {
            char c = 0;
            for (;;) {
                // One byte at a time, so nothing after the newline is consumed; end of input or a
                // read error ends the loop with ok still false, leaving the partial text in
                // answer.
                const ssize_t n = read(fd, &c, 1);
                if (n <= 0)
                    break;
                if (c == '\n') {
                    ok = true;
                    break;
                }
                answer += c;
            }
        }
    }
    close(fd);
    // A line ended by "\r\n" is returned without the carriage return: "abc\r\n" gives "abc".
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    return ok;
}

// ---- Session -------------------------------------------------------------------------

Session::Session(bool quiet) : quiet_(quiet)
{
    // Ctrl-C and SIGTERM ask the engine to cancel; it then rolls a write back and stops
    // at its next check, which it makes at every block it reads or writes and between
    // entries.
    struct sigaction action{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // One command reads the archive many times (a test per entry, comments): the
    // file stays open for the run instead of being opened for every entry.
    Engine.KeepZipOpen = true;
    Engine.DoProcessMessages = true;
    // Without this hook an interrupt would only be noticed by CheckInterrupted between engine
    // calls, not while the engine is busy inside one.
    Engine.UserInterface.ProcessMessages = [this] {
        if (interrupted)
            Engine.Cancel();
    };
    // An archive without an end record would read as empty; here it is an error.
    Engine.OnInCompleteZip = [](TVOZEvOvo&, TIncompleteZipMode& mode) { mode = izAssumeNotAZip; };
    // Questions the engine would ask in a message box get the refusing answer; the
    // text is still shown, as an error line.
    Engine.UserInterface.MessageBox = [this](const std::string& caption, const std::string& text,
                                             TMessageButtons buttons, TMessageIcon) {
        // With the archive argument as subject, the line reads "quiba-cli: ARCHIVE: caption:
        // text", or without "caption: " when the caption is empty.
        Error(archiveArg_, caption.empty() ? text : caption + ": " + text);
        return RefusingAnswer(buttons);
    };
}

std::string Session::Shown(const std::string& storedName) const
{
    // Backspaces become forward slashes first; unless raw names were asked for, EscapeForDisplay
    // then makes the name printable.
    const std::string name = ToSlashes(storedName);
    return rawNames_ ? name : EscapeForDisplay(name);
}

std::string Session::ShownComment(const std::string& comment) const
{
    return rawNames_ ? comment : EscapeForDisplay(comment, TDisplayKind::Comment);
}

void Session::Info(const std::string& line)
{
    if (quiet_)
        return;
    // The progress line is erased first so the message does not continue the percent text on the
    // same terminal row.
    ClearProgress();
    const std::string shown = rawNames_ ? line : EscapeForDisplay(line);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
}

void Session::Error(const std::string& subject, const std::string& text)
{
    ClearProgress();
    // Flushing stdout first keeps the order of lines when both streams end up on one terminal or
    // file.
    std::fflush(stdout);
    std::string line;
    if (!subject.empty())
        line += subject + ": ";
    line += text;
    line = std::string(kProgramName) + ": " + (rawNames_ ? line : EscapeForDisplay(line)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Session::Warning(const std::string& text)
{
    Error(archiveArg_, "warning: " + text);
}

void Session::ConnectFindings()
{
    Engine.OnFinding = [this](TVOZEvOvo&, const TDirectoryFinding& finding) {
        ++findings_;
        // A finding without an entry name gets an empty label rather than a displayed one.
        Warning(FindingLine(finding, finding.Entry.empty() ? std::string() : Shown(finding.Entry)));
    };
}

void Session::CheckInterrupted() const
{
    if (interrupted)
        throw EUserCanceled(kUserAbortedOperation);
}

void Session::Failed(const std::string& subject, const std::string& text)
{
    ++failures_;
    Error(subject, text);
}

void Session::Progress(int percent, const std::string& name)
{
    // Nothing is drawn when stderr is not a terminal, so logs get no carriage returns; an
    // unchanged percent is not redrawn.
    if (quiet_ || !Terminal::StderrIsTerminal() || percent == lastPercent_)
        return;
    lastPercent_ = percent;
    std::fflush(stdout);
    // "\r\033[K" returns to the first column and erases the line; the 78-byte limit counts those
    // four escape bytes, so a 100-byte line becomes its first 75 bytes plus "...".
    std::string line = "\r\033[K" + std::to_string(percent) + "% " + (rawNames_ ? name : EscapeForDisplay(name));
    if (line.size() > 78)
        line = line.substr(0, 75) + "...";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    progressShown_ = true;
}

void Session::ClearProgress()
{
    if (!progressShown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
    // Resetting to -1 makes the next Progress call draw even when the percent is the same as
    // before the clear.
    lastPercent_ = -1;
}

void Session::ReadPasswordFile(const std::string& path)
{
    std::string line;
    // "-" takes the first line of standard input; in both cases only the first line is used and a
    // trailing carriage return is dropped.
    if (path == "-") {
        std::getline(std::cin, line);
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Error(path, "cannot read the password file");
            throw ExitRequest{kExitUsage};
        }
        std::getline(in, line);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty()) {
        Error(path, "the password file holds no password on its first line");
        throw ExitRequest{kExitUsage};
    }
    // The local copy is wiped once the engine holds the password, and the source File stops
    // OnBadPassword from asking again.
    Engine.Password = line;
    Wipe(line);
    passwordSource_ = PasswordSource::File;
}

void Session::PromptPassword(bool confirm)
{
    // CanAsk refuses when standard input is not a terminal, so a script gets a usage exit instead
    // of a prompt it cannot answer.
    if (!Terminal::CanAsk()) {
        Error("", "no terminal to ask for the password (use --password-file)");
        throw ExitRequest{kExitUsage};
    }
    std::string first;
    std::string second;
    // Up to three rounds; an empty answer or failed read stops at once, and three mismatched
    // confirmations also end in "no password given".
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!Terminal::Ask("Password: ", first, true) || first.empty())
            break;
        if (!confirm) {
            Engine.Password = first;
            Wipe(first);
            passwordSource_ = PasswordSource::Prompt;
            return;
        }
        if (Terminal::Ask("Repeat password: ", second, true) && second == first) {
            Engine.Password = first;
            Wipe(first);
            Wipe(second);
            passwordSource_ = PasswordSource::Prompt;
            return;
        }
        Wipe(second);
        Error("", "the passwords differ");
    }
    Wipe(first);
    Error("", "no password given");
    throw ExitRequest{kExitUsage};
}

void Session::OpenArchive(const std::string& path, bool mustExist)
{
    // Set first, so every error below and every later line of the run names the archive as it was
    // given.
    archiveArg_ = path;
    std::error_code ec;
    // The error_code overload does not throw; a missing path reports not_found, so is_directory is
    // false and exists is false.
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        Error(path, "is a folder, not an archive");
        throw ExitRequest{kExitUnreadable};
    }
    if (mustExist && !std::filesystem::exists(status)) {
        Error(path, "no such archive");
        throw ExitRequest{kExitUnreadable};
    }
    // The engine reads an empty file as a new archive without entries; given as an
    // archive to read, it is none.
    if (mustExist && std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) == 0 && !ec) {
        Error(path, "Not a valid zip file! (the file is empty)");
        throw ExitRequest{kExitUnreadable};
    }
    if (!path.empty() && path.back() == '?') {
        // The engine takes a trailing "?" as a request to show a file dialog.
        Error(path, "an archive name cannot end in \"?\"");
        throw ExitRequest{kExitUsage};
    }
    // The engine gets an absolute, normalized name: "a/../b.zip" run from /x becomes "/x/b.zip".
    Engine.SetZipName(std::filesystem::absolute(path).lexically_normal().string());
}

void Session::ReadDirectory()
{
    Engine.ReadDirectory();
}

std::string Session::EntryLabel(int index) const
{
    // An index outside the entries, such as -1, falls back to the archive argument.
    if (index < 0 || index >= Engine.EntryCount())
        return archiveArg_;
    const std::string name = Engine.EntryFullName(index);
    return name.empty() ? "(an entry without a name)" : Shown(name);
}

void Session::OnBadPassword(int index, std::string& password)
{
    // Tries are counted per entry: a new index starts the count again, so each encrypted entry
    // gets up to three prompts.
    if (index != passwordEntry_) {
        passwordEntry_ = index;
        passwordTries_ = 0;
    }
    // Only a password typed at the terminal can be corrected: a file's password is
    // given once, and without any password there is no one to ask.
    const bool canAsk = passwordSource_ != PasswordSource::File && Terminal::CanAsk();
    // Returning without touching password hands the engine the one it already tried.
    if (!canAsk || ++passwordTries_ > 3)
        return;  // the same password back: the engine skips the entry
    ClearProgress();
    std::string typed;
    // The very first prompt of a run without any password says the entry is encrypted; every later
    // one says the password was wrong.
    const std::string prompt = (passwordSource_ == PasswordSource::None && passwordTries_ == 1)
                                   ? EntryLabel(index) + " is encrypted. Password: "
                                   : "Wrong password for " + EntryLabel(index) + ". Password: ";
    // An empty answer or failed read leaves password unchanged; a typed one makes the source
    // Prompt, so later entries may be asked about too.
    if (Terminal::Ask(prompt, typed, true) && !typed.empty()) {
        password = typed;
        passwordSource_ = PasswordSource::Prompt;
    }
    Wipe(typed);
}

void Session::ConnectReadEvents()
{
    Engine.OnBadPassword = [this](TVOZEvOvo&, int index, std::string& password) { OnBadPassword(index, password); };
    Engine.OnSkippingFile = [this](TVOZEvOvo&, TSkipReason reason, const std::string& name, int index, bool&) {
        // Without an index the engine's own name is shown with forward slashes; reasons not listed
        // in the switch print nothing and count no failure.
        const std::string label = index >= 0 ? EntryLabel(index) : ToSlashes(name);
        switch (reason) {
        case skipBadPassword:
            Failed(label, Engine.Password.empty() ? "encrypted, no password given (use --password-file)"
                                                  : "wrong password, skipped");
            break;
        case skipNoOverwrite:
            Failed(label, "exists, not overwritten");
            break;
        case skipOpenError:
            Failed(label, "cannot be opened, skipped");
            break;
        case skipCreateError:
            Failed(label, "cannot be created, skipped");
            break;
        }
    };
    Engine.OnBadData = [this](TVOZEvOvo&, int index, const std::string& reason) { Failed(EntryLabel(index), reason); };
    Engine.OnBadCRC = [this](TVOZEvOvo&, uint32_t calc, uint32_t stored, int index) {
        char text[96];
        // %08x pads to eight hex digits, so a CRC of 0x1a2b prints as 00001a2b.
        std::snprintf(text, sizeof text, "bad CRC %08x (should be %08x)", calc, stored);
        Failed(EntryLabel(index), text);
    };
}

// ---- Helpers -------------------------------------------------------------------------

std::string ToSlashes(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string ToBackslashes(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

int RunGuarded(Session& session, bool reading, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const EUserCanceled& e) {
        // With the flag set the cancel came from Ctrl-C or SIGTERM and is reported as
        // "interrupted"; otherwise the engine's own message is shown.
        session.Failed(session.ArchiveArg(), interrupted ? "interrupted" : e.Message());
        return kExitSomeFailed;
    } catch (const Exception& e) {
        if (dynamic_cast<const ENotAZipFile*>(&e))
            session.Error(session.ArchiveArg(), e.Message() + " (no end record; when it is a damaged archive, "
                                                              "'quiba-cli repair' may recover its entries)");
        else
            session.Error(session.ArchiveArg(), e.Message());
        // A file that could not be opened counts as an unreadable archive only when the command
        // was reading; for a writing command it is a plain failure.
        const bool unopened = reading && dynamic_cast<const EFOpenError*>(&e);
        return IsArchiveError(e) || unopened ? kExitUnreadable : kExitSomeFailed;
    } catch (const std::bad_alloc&) {
        session.Error(session.ArchiveArg(), "out of memory");
        return kExitSomeFailed;
    } catch (const std::filesystem::filesystem_error& e) {
        session.Error(session.ArchiveArg(), e.what());
        return kExitSomeFailed;
    }
}

std::vector<std::string> ParseOptions(int argc, char** argv, const std::vector<OptionSpec>& options,
                                      const char* help,
                                      const std::function<void(const std::string&, const std::string&)>& handle)
{
    std::vector<option> longOptions;
    // ":" first: a missing value is told apart from an unknown option.
    std::string shortOptions = ":h";
    for (const OptionSpec& spec : options) {
        longOptions.push_back({spec.longName, spec.hasArgument ? required_argument : no_argument, nullptr,
                               spec.shortName ? spec.shortName : 0x100 + static_cast<int>(longOptions.size())});
        if (spec.shortName) {
            shortOptions += spec.shortName;
            if (spec.hasArgument)
                shortOptions += ':';
        }
    }
    longOptions.push_back({"help", no_argument, nullptr, 'h'});
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // Silences getopt's own messages; every error is reported through UsageError instead.
    opterr = 0;
    optind = 0;  // a fresh scan (GNU): argv[0] is the command name
    for (;;) {
        int index = -1;
        const int c = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), &index);
        if (c == -1)
            break;
        if (c == 'h') {
            std::fputs(help, stdout);
            throw ExitRequest{kExitOk};
        }
        // An option given a value it does not take ("--password=x") is shown without
        // the value: it may be a password typed where it does not belong.
        std::string given = argv[optind - 1] ? argv[optind - 1] : "";
        if (given.rfind("--", 0) == 0 && given.find('=') != std::string::npos)
            given.erase(given.find('='));
        const bool isLong = given.rfind("--", 0) == 0;
        // A short option shows as "-x" from optopt; long options, and codes from 0x100 up, show
        // the argument text instead.
        const std::string shown = isLong || optopt <= 0 || optopt >= 0x100 ? given : std::string("-") + char(optopt);
        // With ':' leading the option string, getopt_long returns '?' both for an unknown option
        // and for a long option given a value it does not take; only in the latter is optopt
        // nonzero.
        if (c == '?')
            throw UsageError{isLong && optopt != 0 ? "option '" + shown + "' takes no value"
                                                   : "unknown option '" + shown + "'"};
        if (c == ':')
            throw UsageError{"option '" + shown + "' needs a value"};
        for (size_t i = 0; i < options.size(); ++i) {
            const int code = options[i].shortName ? options[i].shortName : 0x100 + static_cast<int>(i);
            if (code == c) {
                // Only options that take a value receive one; flags get an empty string.
                handle(options[i].longName, options[i].hasArgument && optarg ? optarg : "");
                break;
            }
        }
    }
    std::vector<std::string> rest;
    // GNU getopt_long moves operands behind the options, so everything from optind on is an
    // operand.
    for (int i = optind; i < argc; ++i)
        rest.emplace_back(argv[i]);
    return rest;
}

bool IsThreadsOption(const std::string& longName)
{
    return longName == kThreadsOption.longName || longName == kOldJobsOption.longName;
}

unsigned ParseThreads(const std::string& value)
{
    // At most three digits keeps stoul from overflowing; "0" and "999" pass this check but fail
    // the range, while "" and "12a" become 0 and fail too.
    const bool digits = !value.empty() && value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
    const unsigned n = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
    if (n < 1 || n > 256)
        throw UsageError{"the number of threads must be 1 to 256, not '" + value + "'"};
    return n;
}

}  // namespace quiba::cli
