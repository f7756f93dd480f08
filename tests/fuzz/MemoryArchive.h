#pragma once
// An archive the reading component opens from memory, and a volume provider that
// always reports room, for the fuzz targets that run whole extractions and tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Stream.h"
#include "read/VOZEvOvo.h"

namespace quiba::fuzz {

class TFixedVolumes : public platform::TVolumeProvider {
public:
    std::optional<uint64_t> FreeSpace(const std::string&) override { return uint64_t(1) << 30; }
    bool IsRemovable(const std::string&) override { return false; }
    std::string ReadLabel(const std::string&) override { return {}; }
    bool WriteLabel(const std::string&, const std::string&) override { return false; }
};

class TMemoryArchive : public TVOZEvOvo {
public:
    TMemoryArchive(std::vector<uint8_t> bytes, bool partsExist) : bytes_(std::move(bytes)), partsExist_(partsExist) {}

protected:
    std::unique_ptr<TStream> OpenReadStream(const std::string&, bool) override
    {
        return std::make_unique<TMemoryStream>(bytes_);
    }
    bool ReadFileExists(const std::string& name) const override { return partsExist_ || name == ZipName(); }

private:
    std::vector<uint8_t> bytes_;
    bool partsExist_;
};

}  // namespace quiba::fuzz
