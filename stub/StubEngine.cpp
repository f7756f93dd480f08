#include "StubEngine.h"

#include "base/Exception.h"

namespace quiba::stub {

namespace {

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

}  // namespace

TStubEngine::TStubEngine()
{
    SortMode = ByFileName;
    RecreateDirs = true;
    DoAll = true;
    ReplaceReadOnly = true;
}

bool TStubEngine::MethodSupported(int index) const
{
    const uint16_t method = EntryAt(index).CompressionMethod;
    return method == kStored || method == kDeflated;
}

std::string TStubEngine::OpenPackage(const std::string& packagePath)
{
    SetZipName(packagePath);
    try {
        ReadDirectory();
        hasArchive_ = true;
        return ArchiveComment();
    } catch (const Exception&) {
        // Not an archive (a stub run on its own): nothing to extract, no settings.
        CloseArchive();
        hasArchive_ = false;
        return {};
    }
}

}  // namespace quiba::stub
