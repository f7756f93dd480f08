#include "write/EntryOrigin.h"

#include "format/ExtendedTime.h"
#include "format/ExtraFields.h"
#include "format/UnixMode.h"
#include "format/ZipRecords.h"
#include "platform/CodePage.h"

namespace quiba {
namespace {

constexpr uint16_t kVersionMadeByUnix = (uint16_t{kHostUnix} << 8) | 20;

}  // namespace

std::optional<std::string> LinkToStore(const std::string& path, const TWriterSettings& settings)
{
    if (!settings.StoresLinksAsLinks() || path.empty() || path.back() == '\\')
        return std::nullopt;
    return platform::ReadSymbolicLink(path);
}

std::optional<platform::TUnixMetadata> OriginMetadata(const std::string& path, bool asLink)
{
    std::string file = path;
    if (!file.empty() && file.back() == '\\')
        file.pop_back();
    if (file.empty())
        return std::nullopt;
    return platform::GetUnixMetadata(file, !asLink);
}

void RecordOrigin(TZipHeaderInfo& entry, const std::optional<platform::TUnixMetadata>& metadata,
                  const TWriterSettings& settings)
{
    if (!settings.DosNames) {
        entry.VersionMadeBy = kVersionMadeByUnix;
        if (metadata)
            entry.ExternalAttributes = UnixExternalAttributes(metadata->Mode, entry.ExternalAttributes);
        if (!platform::IsAscii(entry.StoredName()))
            entry.Flags |= kFlagUtf8;
    }
    if (metadata) {
        // The local block carries both times, the central one the modification time. A
        // folder's access time is only that of the walk that listed it: it is left out,
        // so the same folder gives the same archive.
        const bool folder = (metadata->Mode & kUnixTypeMask) == kUnixDirectory;
        const std::optional<int64_t> accessed =
            folder ? std::nullopt : std::optional<int64_t>(metadata->Accessed);
        AppendExtraBlock(entry.LocalExtra, kExtraExtendedTime, LocalExtendedTimeData(metadata->Modified, accessed));
        AppendExtraBlock(entry.CentralExtra, kExtraExtendedTime, CentralExtendedTimeData(metadata->Modified, accessed));
    }
    entry.LocalExtraLength = static_cast<uint16_t>(entry.LocalExtra.size());
    entry.CentralExtraLength = static_cast<uint16_t>(entry.CentralExtra.size());
}

}  // namespace quiba
