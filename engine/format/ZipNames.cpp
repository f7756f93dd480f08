#include "format/ZipNames.h"

#include <algorithm>

#include "format/ZipRecords.h"
#include "platform/CodePage.h"

namespace quiba {

std::string DecodeStoredName(std::string_view raw, bool convertOem, bool utf8Flag)
{
    std::string name = (!utf8Flag && convertOem) ? platform::Cp437ToUtf8(raw) : std::string(raw);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

EncodedName EncodeStoredName(std::string_view name, bool oemNames, uint8_t host, bool utf8Flag)
{
    EncodedName out;
    std::string slashed(name);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (platform::IsAscii(slashed)) {
        out.bytes = std::move(slashed);
        out.utf8 = utf8Flag;  // harmless either way for ASCII; keep what the entry had
        return out;
    }
    if (host == kHostMsDos && !utf8Flag) {
        if (oemNames && platform::TryUtf8ToCp437(slashed, out.bytes))
            return out;
        // CP437 cannot hold it (or no OEM conversion): UTF-8, marked as such.
        out.bytes = std::move(slashed);
        out.utf8 = platform::IsValidUtf8(out.bytes);
        return out;
    }
    // UTF-8 entries stay UTF-8; other hosts' bytes go back exactly as they were read.
    out.bytes = std::move(slashed);
    out.utf8 = utf8Flag && platform::IsValidUtf8(out.bytes);
    return out;
}

void SplitStoredName(std::string_view name, std::string& directory, std::string& fileName)
{
    const size_t cut = name.find_last_of("\\:");
    if (cut == std::string_view::npos) {
        directory.clear();
        fileName.assign(name);
    } else {
        directory.assign(name.substr(0, cut + 1));
        fileName.assign(name.substr(cut + 1));
    }
}

}  // namespace quiba
