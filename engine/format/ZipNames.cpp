#include "format/ZipNames.h"

#include <algorithm>

#include "format/ZipRecords.h"
#include "platform/CodePage.h"

namespace quiba {
namespace {

std::string Legacy(std::string_view raw, platform::TNameEncoding encoding)
{
    std::string text;
    if (platform::DecodeLegacyName(encoding, raw, text))
        return text;
    return platform::Cp437ToUtf8(raw);
}

// The code page's bytes for the text, CP437's when the chosen page cannot hold it.
bool LegacyBytes(std::string_view text, platform::TNameEncoding encoding, std::string& bytes)
{
    return platform::EncodeLegacyName(encoding, text, bytes) ||
           platform::EncodeLegacyName(platform::TNameEncoding::Cp437, text, bytes);
}

}  // namespace

std::string DecodeStoredName(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    std::string name;
    if (utf8Flag || !codec.Legacy || platform::IsAscii(raw) || (host != kHostMsDos && platform::IsValidUtf8(raw)))
        name.assign(raw);
    else
        name = Legacy(raw, codec.Encoding);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

EncodedName EncodeStoredName(std::string_view name, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    EncodedName out;
    std::string slashed(name);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (platform::IsAscii(slashed)) {
        out.bytes = std::move(slashed);
        out.utf8 = utf8Flag;  // harmless either way for ASCII; keep what the entry had
        return out;
    }
    if (host == kHostMsDos && !utf8Flag && codec.Legacy) {
        if (LegacyBytes(slashed, codec.Encoding, out.bytes))
            return out;
        // The code page cannot hold it: UTF-8, marked as such.
        out.bytes = std::move(slashed);
        out.utf8 = platform::IsValidUtf8(out.bytes);
        return out;
    }
    if (host == kHostMsDos && !utf8Flag) {
        // No conversion: UTF-8, marked as such.
        out.bytes = std::move(slashed);
        out.utf8 = platform::IsValidUtf8(out.bytes);
        return out;
    }
    // UTF-8 entries stay UTF-8; another host's name goes back as the UTF-8 bytes it
    // most often came from (a name read from code page bytes becomes UTF-8).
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
