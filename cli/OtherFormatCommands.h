#pragma once
// list, test and extract on archives of other formats (tar, 7z, rar, iso, cpio ...),
// read through libarchive: the same options, columns, messages and exit codes as for
// zip. A packed size the format does not record is shown as "-". And convert, which
// writes such an archive's contents into a new zip through the engine.

#include <functional>
#include <string>
#include <vector>

#include "CliSession.h"
#include "FormatErrors.h"
#include "OtherArchive.h"

namespace quiba::cli {

// Whether path holds an archive of another format (never a zip archive).
bool IsOtherFormat(const std::string& path);

int ListOther(Session& session, const std::vector<std::string>& patterns, TZipSortMode sort, bool verbose);
int TestOther(Session& session, const std::vector<std::string>& patterns);

struct OtherExtractRequest {
    std::string dest;
    TUZOverwriteMode overwrite = Prompt;
    bool junkPaths = false;
    std::string root;
    bool keepSpecialBits = false;
    bool spaceCheck = true;
};
int ExtractOther(Session& session, const std::vector<std::string>& patterns, const OtherExtractRequest& request);

int CommandConvert(int argc, char** argv);

// Shared by extract and convert: the progress line and the messages of an extraction
// of another format (current holds the entry being extracted).
void ConnectExtractEvents(Session& session, formats::TOtherArchive& archive, std::string& current);

// Runs body on the archive opened with the session's archive name, password and
// cancel; errors of other formats end the run with exit code 3.
int RunOther(Session& session, formats::TOtherArchive& archive, const std::function<int()>& body);

}  // namespace quiba::cli
