#pragma once
// Where text mode talks to the user: the interface the run uses, and its terminal
// form on standard input, output and error.

#include <string>

namespace quiba::stub {

class TConsole {
public:
    virtual ~TConsole() = default;
    // True when questions can be asked (standard input is a terminal).
    virtual bool Interactive() const = 0;
    virtual void Say(const std::string& line) = 0;   // standard output
    virtual void Warn(const std::string& line) = 0;  // standard error
    // Shows prompt and reads one line; secret: the typed text is not echoed.
    virtual std::string Ask(const std::string& prompt, bool secret) = 0;
    // The run's total progress in percent; EndProgress when the run is over.
    virtual void Progress(int percent) = 0;
    virtual void EndProgress() = 0;
};

// On a terminal the progress is one line at the bottom, rewritten in place and moved
// out of the way of every other line; where standard output is a file or a pipe it is
// not written at all, so logs hold only the lines said.
class TTerminalConsole : public TConsole {
public:
    TTerminalConsole();

    bool Interactive() const override;
    void Say(const std::string& line) override;
    void Warn(const std::string& line) override;
    std::string Ask(const std::string& prompt, bool secret) override;
    void Progress(int percent) override;
    void EndProgress() override;

private:
    void ClearProgressLine();
    void DrawProgressLine();

    bool progressShown_ = false;
    bool outputIsTerminal_ = false;
    int percent_ = -1;
};

}  // namespace quiba::stub
