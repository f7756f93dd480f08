#pragma once
// The package at a terminal (over ssh, without a display, or with options): the same
// package settings as the window, questions asked on the terminal, or answered by the
// package's rules when standard input is not a terminal. Also lists and tests the
// package's files. The exit status tells whether everything went through.

#include <functional>
#include <string>
#include <vector>

#include "StubEngine.h"
#include "StubSetup.h"
#include "TerminalConsole.h"
#include "TextModeOptions.h"

namespace quiba::stub {

// Exit statuses of a run in text mode.
enum TTextModeStatus : int { tmAllExtracted = 0, tmSomeNotExtracted = 1, tmFailed = 2 };

inline const std::string kNoDisplayNotice = "Quiba SFX: no display available; extracting in text mode";
inline const std::string kNoWindowNotice =
    "Quiba SFX: the window cannot be shown here (it needs Qt 6 Widgets); extracting in text mode";

class TTextModeRun {
public:
    // runFolder: the folder the package is run from (the current folder), which an
    // empty directory line and ":DIR\" stand for at a terminal.
    TTextModeRun(const std::string& packagePath, TConsole& console, const TTextModeOptions& options,
                 const std::string& runFolder, const TSystemFolders& folders = TSystemFolders::Current());

    // Extracts, lists or tests as the options say; returns a TTextModeStatus.
    int Run();

    // Starts the program of the settings' command; tests replace it.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder)>
        StartProgram;

private:
    int Extract(const TStubSetup& setup);
    int List();
    int Test();
    void ConnectQuestions();
    void RunAfterExtractCommand(const TStubSetup& setup, const std::string& folder);
    TUZOverwriteMode ChosenOverwriteMode(const TStubSetup& setup) const;
    bool AskOverwrite(int index);

    TStubEngine engine_;
    std::string packagePath_;
    TConsole& console_;
    TTextModeOptions options_;
    std::string runFolder_;
    TSystemFolders folders_;
    bool skipChosen_ = false;
    // The answer "All" (true) or "None" (false) to the overwrite question, once given.
    int overwriteForAll_ = -1;
};

}  // namespace quiba::stub
