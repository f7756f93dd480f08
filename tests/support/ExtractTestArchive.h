#pragma once
// Builds archives for the extraction tests: stored or deflated (zlib) entries,
// optionally encrypted with the traditional cipher, with a data descriptor flag, a
// Unix mode, a wrong CRC or cut-short data, so that every branch of a run can be
// reached with a few bytes.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "format/EndCentral.h"
#include "base/Stream.h"
#include "codecs/TraditionalCipher.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

namespace quiba::test {

inline std::string RawDeflate(const std::string& data, int level = 6)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline uint32_t CrcOf(const std::string& data)
{
    return Crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

struct EntrySpec {
    std::string name;
    std::string data;
    uint16_t method = 8;
    std::string password;          // encrypted when not empty (or when encrypt is set)
    bool encrypt = false;          // encrypt with an empty password
    bool descriptor = false;       // flag bit 3: the check byte is the time's high byte
    uint32_t dosDateTime = 0x5A8B6C21;
    uint32_t external = 0x20;
    uint16_t madeBy = 20;          // high byte: host system
    uint16_t methodFlags = 0;      // further general purpose bits (implode's window and trees)
    // The data as stored, when it is not data compressed by method (hand-made streams);
    // the CRC and size written are still data's.
    std::optional<std::string> payload;
    // Damage.
    bool badCrc = false;           // the stored CRC is off by one
    long cutDataTo = -1;           // the payload keeps only this many bytes
    long declaredSize = -1;        // uncompressed size written instead of the real one
};

inline EntrySpec Entry(std::string name, std::string data, uint16_t method)
{
    EntrySpec spec;
    spec.name = std::move(name);
    spec.data = std::move(data);
    spec.method = method;
    return spec;
}

// A copy of spec changed by f (a lambda that sets the unusual fields).
template <typename F>
EntrySpec With(EntrySpec spec, F f)
{
    f(spec);
    return spec;
}

class ExtractArchive {
public:
    static constexpr uint64_t kHeaderSeed = 42;

    void Add(const EntrySpec& spec)
    {
        std::string payload = spec.payload ? *spec.payload : spec.method == 8 ? RawDeflate(spec.data) : spec.data;
        if (spec.cutDataTo >= 0 && static_cast<size_t>(spec.cutDataTo) < payload.size())
            payload.resize(static_cast<size_t>(spec.cutDataTo));
        const uint32_t crc = CrcOf(spec.data);
        uint16_t flags = static_cast<uint16_t>(spec.methodFlags | (spec.descriptor ? kFlagDescriptor : 0));
        if (!spec.password.empty() || spec.encrypt) {
            flags |= kFlagEncrypted;
            payload = Encrypt(spec, payload);
        }
        TZipHeaderInfo entry;
        entry.SetOemNames(true);
        entry.SetStoredName(spec.name);
        entry.CompressionMethod = spec.method;
        entry.Flags = flags;
        entry.DosDateTime = spec.dosDateTime;
        entry.Crc32 = spec.badCrc ? crc + 1 : crc;
        entry.CompressedSize = static_cast<uint32_t>(payload.size());
        entry.UncompressedSize =
            static_cast<uint32_t>(spec.declaredSize >= 0 ? static_cast<size_t>(spec.declaredSize) : spec.data.size());
        entry.ExternalAttributes = spec.external;
        entry.VersionMadeBy = spec.madeBy;
        entry.InternalAttributes = 0;
        bytes_.Seek(0, soEnd);
        entry.StoreLocal(bytes_);
        bytes_.WriteBuffer(payload.data(), static_cast<int64_t>(payload.size()));
        if (spec.descriptor) {
            uint8_t d[16];
            PutU32(d, kDataDescriptorSignature);
            PutU32(d + 4, entry.Crc32);
            PutU32(d + 8, entry.CompressedSize);
            PutU32(d + 12, entry.UncompressedSize);
            bytes_.WriteBuffer(d, sizeof d);
        }
        entries_.push_back(entry);
    }

    std::string Finish(const std::string& comment = {})
    {
        TMemoryStream directory;
        for (auto& entry : entries_)
            entry.StoreCentral(directory);
        TEndCentral end;
        bytes_.Seek(0, soEnd);
        end.CentralOffset = static_cast<uint32_t>(bytes_.Position());
        end.CentralSize = static_cast<uint32_t>(directory.Bytes().size());
        end.TotalEntries = end.EntriesOnDisk = static_cast<uint16_t>(entries_.size());
        if (!comment.empty())
            end.SetComment(comment);
        bytes_.WriteBuffer(directory.Bytes().data(), static_cast<int64_t>(directory.Bytes().size()));
        end.Store(bytes_);
        return std::string(bytes_.Bytes().begin(), bytes_.Bytes().end());
    }

    // The encryption header a password gives an entry (the check byte follows the
    // descriptor rule), before the data.
    static TTraditionalCipher::THeader HeaderFor(const EntrySpec& spec, TTraditionalCipher& cipher)
    {
        const uint32_t crc = CrcOf(spec.data);
        // With a descriptor the check byte is the time's high byte: hand the header
        // maker a CRC whose top byte is that.
        const uint32_t checked =
            spec.descriptor ? ((spec.dosDateTime & 0xFF00u) << 16) | (crc & 0x00FFFFFFu) : crc;
        return cipher.MakeHeader(spec.password, checked);
    }

private:
    static std::string Encrypt(const EntrySpec& spec, const std::string& payload)
    {
        // A fixed seed: the same spec always gives the same header (see HeaderFor).
        TTraditionalCipher cipher(kHeaderSeed);
        const auto header = HeaderFor(spec, cipher);
        std::string out(header.begin(), header.end());
        std::string data = payload;
        cipher.EncryptBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size());
        return out + data;
    }

    TMemoryStream bytes_;
    std::vector<TZipHeaderInfo> entries_;
};

}  // namespace quiba::test
