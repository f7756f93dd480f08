#pragma once
// The archives of DamagedDirectories.py (one directory damage each, the layouts of
// other tools the reader must take, hostile names), written into a test's folder.

#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace quiba::test {

// Writes NAME.zip for every case into folder; false (with the script's output in
// error) when python3 is missing or the script fails.
inline bool WriteDamagedDirectoryArchives(const std::filesystem::path& folder, std::string& error)
{
    if (!HasTool("python3")) {
        error = "python3 is not installed";
        return false;
    }
    const auto r = RunCommand("python3 " + Quote(QUIBA_DAMAGED_DIRECTORIES) + " " + Quote(folder.string()));
    error = r.output;
    return r.exitCode == 0;
}

}  // namespace quiba::test
