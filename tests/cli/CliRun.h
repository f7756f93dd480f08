#pragma once
// Runs the quiba-cli binary under test in a folder and captures what it prints.

#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace quiba::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// quiba-cli in folder with the given (already quoted) arguments; standard input comes
// from input, empty by default, so the program never waits for an answer.
inline CliRun RunCliIn(const std::filesystem::path& folder, const std::string& args,
                       const std::string& input = "/dev/null")
{
    TempDir errDir;
    const std::string errFile = errDir / "stderr";
    const auto r = RunCommand("(cd " + Quote(folder.string()) + " && " + Quote(QUIBA_CLI_BINARY) + " " + args + " <" +
                              Quote(input) + " 2>" + Quote(errFile) + ")");
    const auto err = ReadFile(errFile);
    return {r.exitCode, r.output, std::string(err.begin(), err.end())};
}

}  // namespace quiba::test
