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

// Whether the name's bytes are its text as they stand, not code page bytes to convert.
bool TakenAsItStands(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    return utf8Flag || !codec.Legacy || platform::IsAscii(raw) || (host != kHostMsDos && platform::IsValidUtf8(raw));
}

// EncodeStoredName for a name whose separators are "/" already.
EncodedName EncodeSlashed(std::string slashed, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    EncodedName out;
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

}  // namespace

std::string DecodeStoredName(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    std::string name;
    if (TakenAsItStands(raw, codec, host, utf8Flag))
        name.assign(raw);
    else
        name = Legacy(raw, codec.Encoding);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

void DecodeStoredName(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag,
                      std::string& directory, std::string& fileName)
{
    if (!TakenAsItStands(raw, codec, host, utf8Flag)) {
        SplitStoredName(DecodeStoredName(raw, codec, host, utf8Flag), directory, fileName);
        return;
    }
    // Splitting at the last "/", "\" or ":" of the bytes is splitting the decoded name
    // at its last "\" or ":".
    const size_t cut = raw.find_last_of("/\\:");
    const size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
    directory.assign(raw.substr(0, nameStart));
    fileName.assign(raw.substr(nameStart));
    std::replace(directory.begin(), directory.end(), '/', '\\');
    std::replace(fileName.begin(), fileName.end(), '/', '\\');
}

EncodedName EncodeStoredName(std::string_view name, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    return EncodeStoredName(TJoinedName{name, {}}, codec, host, utf8Flag);
}

EncodedName EncodeStoredName(const TJoinedName& name, const TNameCodec& codec, uint8_t host, bool utf8Flag)
{
    std::string slashed;
    slashed.reserve(name.Size());
    slashed.append(name.First).append(name.Second);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return EncodeSlashed(std::move(slashed), codec, host, utf8Flag);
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

namespace {

uint8_t LowerAsciiByte(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

}  // namespace

// FNV-1a over the name's bytes, part after part (the same value whatever the split),
// then mixed so that the low bits a table indexes by depend on every bit.
size_t HashStoredName(const TJoinedName& name, bool fold)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::string_view part : {name.First, name.Second})
        for (const char c : part) {
            const uint8_t byte = static_cast<uint8_t>(c);
            hash = (hash ^ (fold ? LowerAsciiByte(byte) : byte)) * 0x100000001B3ull;
        }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return static_cast<size_t>(hash);
}

bool EqualStoredNames(const TJoinedName& a, const TJoinedName& b, bool fold)
{
    if (a.Size() != b.Size())
        return false;
    for (size_t i = 0; i < a.Size(); ++i) {
        const uint8_t ca = a.At(i);
        const uint8_t cb = b.At(i);
        if (ca != cb && (!fold || LowerAsciiByte(ca) != LowerAsciiByte(cb)))
            return false;
    }
    return true;
}

}  // namespace quiba
