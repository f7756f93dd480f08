/*
 * Writes text mode's lines to the terminal while keeping one progress line, such as "[ 42%]", at
 * the bottom. Say, Warn and Ask erase that line, write their text, then redraw it. progressShown_
 * and percent_ hold the line's state between calls. EndProgress erases the line and resets
 * percent_ to -1, so the next Progress call draws even a value seen before.
 */
#include "TerminalConsole.h"

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace quiba::stub {

namespace {

// Turns echo off for its lifetime (when standard input is a terminal).
class TEchoOff {
public:
    TEchoOff()
    {
        // tcgetattr fails when standard input is no terminal, and then nothing is changed or
        // restored. TCSAFLUSH also drops input typed ahead.
        active_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// Carriage return and "erase to the end of the line".
constexpr const char* kEraseLine = "\r\033[K";

}  // namespace

TTerminalConsole::TTerminalConsole() : outputIsTerminal_(::isatty(STDOUT_FILENO) == 1) {}

bool TTerminalConsole::Interactive() const
{
    return ::isatty(STDIN_FILENO) == 1;
}

void TTerminalConsole::ClearProgressLine()
{
    if (progressShown_)
        std::cout << kEraseLine << std::flush;
}

void TTerminalConsole::DrawProgressLine()
{
    if (!progressShown_)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "[%3d%%]", percent_);
    std::cout << kEraseLine << text << std::flush;
}

void TTerminalConsole::Say(const std::string& line)
{
    ClearProgressLine();
    std::cout << line << '\n';
    DrawProgressLine();
}

void TTerminalConsole::Warn(const std::string& line)
{
    ClearProgressLine();
    std::cerr << line << std::endl;
    DrawProgressLine();
}

std::string TTerminalConsole::Ask(const std::string& prompt, bool secret)
{
    ClearProgressLine();
    std::cout << prompt << std::flush;
    std::string answer;
    if (secret) {
        TEchoOff echoOff;
        std::getline(std::cin, answer);
        // With echo off the user's Enter is not shown either, so the newline is written here.
        std::cout << std::endl;
    } else {
        std::getline(std::cin, answer);
    }
    DrawProgressLine();
    return answer;
}

void TTerminalConsole::Progress(int percent)
{
    // An unchanged percent is not redrawn, and output that is not a terminal never shows progress.
    if (!outputIsTerminal_ || percent == percent_)
        return;
    percent_ = percent;
    progressShown_ = true;
    DrawProgressLine();
}

void TTerminalConsole::EndProgress()
{
    ClearProgressLine();
    progressShown_ = false;
    percent_ = -1;
}

}  // namespace quiba::stub
