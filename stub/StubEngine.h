#pragma once
// The self-extractor's archive object: the reading engine, set up the way the stub
// uses it, with the one restriction the stub adds: only stored and deflated entries
// are extracted.

#include <string>
#include <vector>

#include "StubSetup.h"
#include "read/VOZEvOvo.h"

namespace quiba::stub {

class TStubEngine : public TVOZEvOvo {
public:
    // Sorted by file name, folders recreated, every entry, read-only files replaced.
    TStubEngine();

    // True when the entry at index (current view) is stored or deflated.
    bool MethodSupported(int index) const;

    // Reads the package's directory and returns its archive comment, which holds the
    // settings block. A file that holds no archive reads as an empty archive without
    // settings.
    std::string OpenPackage(const std::string& packagePath);

    // True when the package held an archive.
    bool HasArchive() const { return hasArchive_; }

    // Extracts every entry into DestDir; 0 without touching anything when the package
    // holds no archive.
    int ExtractPackage() { return hasArchive_ ? Extract() : 0; }

private:
    bool hasArchive_ = false;
};

}  // namespace quiba::stub
