#pragma once
// Unique temporary files for the engine: "QVZ" followed by six characters chosen by
// the operating system, created empty (so no one else can take the name) in a folder.

#include <string>

namespace quiba::platform {

// Creates the file and returns its engine path (folder + "\" + name), or an empty
// string when the folder does not exist or is not writable.
std::string CreateTempFile(const std::string& folder);

}  // namespace quiba::platform
