#pragma once
// Starts a program that outlives the self-extractor: its own session, no shell
// between, every argument passed as itself.

#include <string>
#include <vector>

namespace quiba::stub {

// Starts program with arguments in workingFolder ("" keeps the current one). True once
// the program runs; false when it could not be started (not found, not executable,
// the folder missing).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);

}  // namespace quiba::stub
