#include "DetachedStart.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quiba::stub {

namespace {

// The grandchild's side: change folder and run the program; on failure the errno goes
// through the pipe, which closes by itself (close-on-exec) when the program starts.
[[noreturn]] void RunProgram(int reportFd, const std::string& program, char* const* argv,
                             const std::string& workingFolder)
{
    if (workingFolder.empty() || ::chdir(workingFolder.c_str()) == 0)
        ::execv(program.c_str(), argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder)
{
    // Everything the children need is made before fork: after it only async-signal-safe
    // calls are allowed in a program that runs threads.
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // The child starts a new session and leaves at once, so the program is nobody's
        // child here and never waits as a zombie for the self-extractor.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            RunProgram(report[1], program, argv.data(), workingFolder);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace quiba::stub
