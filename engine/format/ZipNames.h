#pragma once
// Stored names: the conversion between the engine's form (UTF-8 text, "\" separators)
// and the bytes in a header ("/" separators, a legacy code page or UTF-8 with flag
// bit 11).
//
// Reading: bit 11 set means UTF-8 as it stands. Otherwise, when the record converts
// names (OemNames), a name from an MS-DOS host (and any local header, which names no
// host) is read in the legacy code page, CP437 unless the user chose another; a name
// from another host is taken as UTF-8 when it is valid UTF-8 (Unix tools write the
// file system's bytes) and read in the code page else. Bytes the chosen code page
// cannot read are read as CP437, which reads every byte, so no name is ever lost.
// Writing mirrors that, so a name read and written again gives the same bytes: an
// MS-DOS-host name goes out in the code page when it can, and as UTF-8 with bit 11
// when the code page cannot hold it; a name from another host goes out as UTF-8 bytes
// without the flag, as Unix tools write it (one read from code page bytes included).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/NameEncoding.h"

namespace quiba {

struct TNameCodec {
    bool Legacy = false;  // names without bit 11 are code page text, not kept bytes
    platform::TNameEncoding Encoding = platform::TNameEncoding::Cp437;
};

std::string DecodeStoredName(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag);
// The same, split as SplitStoredName splits it: a name taken as it stands (ASCII, or
// UTF-8) goes straight into the two parts, with no whole copy in between.
void DecodeStoredName(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag,
                      std::string& directory, std::string& fileName);

struct EncodedName {
    std::string bytes;
    bool utf8 = false;  // flag bit 11 must be set for these bytes
};

// A stored name held as its two parts, directory then file name (as an entry holds it),
// so that it can be compared, hashed and encoded without joining them first: reading
// or rewriting an archive of 50,000 entries would otherwise copy every name several
// times.
struct TJoinedName {
    std::string_view First;
    std::string_view Second;
    size_t Size() const { return First.size() + Second.size(); }
    uint8_t At(size_t i) const
    {
        return static_cast<uint8_t>(i < First.size() ? First[i] : Second[i - First.size()]);
    }
};

EncodedName EncodeStoredName(std::string_view name, const TNameCodec& codec, uint8_t host, bool utf8Flag);
EncodedName EncodeStoredName(const TJoinedName& name, const TNameCodec& codec, uint8_t host, bool utf8Flag);

// Splits at the last "\" or ":": the directory keeps its trailing separator.
void SplitStoredName(std::string_view name, std::string& directory, std::string& fileName);

// Hashing and equality of names for hash tables keyed by stored name. A whole name and
// the same name in two parts hash and compare alike, so a table of whole names is
// looked up with an entry's parts, without a joined copy. With Fold, A-Z and a-z count
// as the same letter (the writer's comparisons fold ASCII letters only).
size_t HashStoredName(const TJoinedName& name, bool fold);
bool EqualStoredNames(const TJoinedName& a, const TJoinedName& b, bool fold);

template <bool Fold>
struct TStoredNameHash {
    using is_transparent = void;
    size_t operator()(const TJoinedName& name) const { return HashStoredName(name, Fold); }
    size_t operator()(std::string_view name) const { return HashStoredName(TJoinedName{name, {}}, Fold); }
};

template <bool Fold>
struct TStoredNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return Equal({a, {}}, {b, {}}); }
    bool operator()(const TJoinedName& a, std::string_view b) const { return Equal(a, {b, {}}); }
    bool operator()(std::string_view a, const TJoinedName& b) const { return Equal({a, {}}, b); }
    bool operator()(const TJoinedName& a, const TJoinedName& b) const { return Equal(a, b); }

private:
    static bool Equal(const TJoinedName& a, const TJoinedName& b) { return EqualStoredNames(a, b, Fold); }
};

}  // namespace quiba
