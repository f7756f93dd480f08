#pragma once
// Builds small stored archives byte by byte for the reader tests, including
// multi-disk sets whose parts split wherever a test wants them split.

#include <cstdint>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "format/EndCentral.h"
#include "base/Stream.h"
#include "format/ZipHeaderInfo.h"

namespace quiba::test {

class TestArchive {
public:
    TestArchive() { parts_.emplace_back(); }

    // Appends a stored entry to the current part. centralExtra bytes go after the
    // name in the central header.
    TZipHeaderInfo& Add(const std::string& name, const std::string& data, const std::string& comment = {},
                        uint32_t dosDateTime = 0x5A8B6C21, uint16_t centralExtra = 0)
    {
        TZipHeaderInfo entry;
        entry.SetOemNames(true);
        entry.SetStoredName(name);
        entry.CompressionMethod = 0;
        entry.DosDateTime = dosDateTime;
        entry.Crc32 = Crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        entry.CompressedSize = entry.UncompressedSize = static_cast<uint32_t>(data.size());
        entry.ExternalAttributes = 0x20;
        entry.InternalAttributes = 0;
        entry.CentralExtra.assign(centralExtra, 0xEE);
        entry.DiskStart = static_cast<uint16_t>(parts_.size() - 1);
        if (!comment.empty())
            entry.SetComment(comment);
        TMemoryStream& part = parts_.back();
        part.Seek(0, soEnd);
        entry.StoreLocal(part);
        part.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        entries_.push_back(entry);
        return entries_.back();
    }

    void NewPart() { parts_.emplace_back(); }
    std::vector<TZipHeaderInfo>& Entries() { return entries_; }

    // Writes the central directory and the end record. The directory starts in the
    // current part; when splitAt >= 0 a new part begins that many bytes into it.
    void Finish(const std::string& archiveComment = {}, int splitAt = -1)
    {
        TMemoryStream directory;
        for (auto& entry : entries_)
            entry.StoreCentral(directory);
        const auto& bytes = directory.Bytes();
        TEndCentral end;
        end.CentralDisk = static_cast<uint16_t>(parts_.size() - 1);
        parts_.back().Seek(0, soEnd);
        end.CentralOffset = static_cast<uint32_t>(parts_.back().Position());
        end.CentralSize = static_cast<uint32_t>(bytes.size());
        end.TotalEntries = static_cast<uint16_t>(entries_.size());
        if (splitAt < 0) {
            parts_.back().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        } else {
            parts_.back().WriteBuffer(bytes.data(), splitAt);
            parts_.emplace_back();
            parts_.back().WriteBuffer(bytes.data() + splitAt, static_cast<int64_t>(bytes.size()) - splitAt);
        }
        end.ThisDisk = static_cast<uint16_t>(parts_.size() - 1);
        end.EntriesOnDisk = end.TotalEntries;
        if (!archiveComment.empty())
            end.SetComment(archiveComment);
        parts_.back().Seek(0, soEnd);
        end.Store(parts_.back());
    }

    // The finished single-file archive, or one part of a set.
    std::string Bytes(size_t part = 0) const
    {
        const auto& b = parts_.at(part).Bytes();
        return std::string(b.begin(), b.end());
    }
    size_t PartCount() const { return parts_.size(); }

private:
    std::vector<TMemoryStream> parts_;
    std::vector<TZipHeaderInfo> entries_;
};

}  // namespace quiba::test
