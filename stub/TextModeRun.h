#pragma once
// Extraction without a display (over ssh, in a terminal): the same package settings
// as the window, questions asked on the terminal, or refused when standard input is
// not a terminal. The exit status tells whether everything was extracted.

#include <QString>
#include <QStringList>
#include <functional>

#include "StubSetup.h"

namespace quiba::stub {

// Where text mode talks to the user. Terminal: standard input, output and error.
class TConsole {
public:
    virtual ~TConsole() = default;
    // True when questions can be asked (standard input is a terminal).
    virtual bool Interactive() const = 0;
    virtual void Say(const QString& line) = 0;   // standard output
    virtual void Warn(const QString& line) = 0;  // standard error
    // Shows prompt and reads one line; secret: the typed text is not echoed.
    virtual QString Ask(const QString& prompt, bool secret) = 0;
};

class TTerminalConsole : public TConsole {
public:
    bool Interactive() const override;
    void Say(const QString& line) override;
    void Warn(const QString& line) override;
    QString Ask(const QString& prompt, bool secret) override;
};

// Exit statuses of a run in text mode.
enum TTextModeStatus : int { tmAllExtracted = 0, tmSomeNotExtracted = 1, tmFailed = 2 };

inline const QString kNoDisplayNotice =
    QStringLiteral("Quiba SFX: no display available; extracting in text mode");

class TTextModeRun {
public:
    TTextModeRun(const QString& packagePath, TConsole& console, const TSystemFolders& folders = TSystemFolders::Current());

    // Extracts every entry; returns a TTextModeStatus.
    int Run();

    // Starts the program of the settings' command; tests replace it.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)> StartProgram;

private:
    void RunAfterExtractCommand(const TStubSetup& setup, const QString& folder);

    QString packagePath_;
    TConsole& console_;
    TSystemFolders folders_;
};

}  // namespace quiba::stub
