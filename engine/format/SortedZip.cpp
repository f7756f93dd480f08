#include "format/SortedZip.h"

#include "base/DosDateTime.h"
#include "format/ZipNames.h"

namespace quiba {
namespace {

uint8_t FoldCase(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// As CompareNamesNoCase on the joined names, compared in their parts: sorting 50,000
// entries by name compares about a million pairs, and joining both sides each time was
// most of the cost of a read. With foldCase off, byte order.
int CompareJoined(const TJoinedName& a, const TJoinedName& b, bool foldCase)
{
    const size_t n = std::min(a.Size(), b.Size());
    for (size_t i = 0; i < n; ++i) {
        uint8_t ca = a.At(i);
        uint8_t cb = b.At(i);
        if (foldCase) {
            ca = FoldCase(ca);
            cb = FoldCase(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.Size() == b.Size())
        return 0;
    return a.Size() < b.Size() ? -1 : 1;
}

}  // namespace

int CompareNamesNoCase(std::string_view a, std::string_view b)
{
    return CompareJoined(TJoinedName{a, {}}, TJoinedName{b, {}}, true);
}

int CompressionPercent(uint64_t compressedSize, uint64_t uncompressedSize)
{
    if (uncompressedSize == 0)
        return 0;
    if (compressedSize >= uncompressedSize)
        return 100;
    // Below 2^57 the hundredfold fits 64 bits; sizes beyond that lose nothing a whole
    // percent can show when both drop their low bits.
    while (compressedSize >= (uint64_t{1} << 57)) {
        compressedSize >>= 8;
        uncompressedSize >>= 8;
    }
    const uint64_t scaled = static_cast<uint64_t>(compressedSize) * 100;
    uint64_t quotient = scaled / uncompressedSize;
    const uint64_t twiceRemainder = (scaled % uncompressedSize) * 2;
    if (twiceRemainder > uncompressedSize || (twiceRemainder == uncompressedSize && (quotient & 1)))
        ++quotient;
    return static_cast<int>(std::min<uint64_t>(quotient, 100));
}

int TSortedZip::Compare(const TZipHeaderInfo* item, const TZipHeaderInfo* key) const
{
    switch (SortType) {
    case ByName: {
        const TJoinedName a{item->Directory(), item->FileName()};
        const TJoinedName b{key->Directory(), key->FileName()};
        const int order = CompareJoined(a, b, true);
        if (order != 0 || !CaseSensitiveNames)
            return order;
        return CompareJoined(a, b, false);
    }
    case ByFileName:
        return CompareNamesNoCase(item->FileName(), key->FileName());
    case ByDirectoryName:
        return CompareNamesNoCase(item->Directory(), key->Directory());
    case ByDate:
        return DosDateTimeToDateTimeOrZero(key->DosDateTime) > DosDateTimeToDateTimeOrZero(item->DosDateTime) ? 1 : -1;
    case ByCompressedSize:
        return key->CompressedSize > item->CompressedSize ? 1 : -1;
    case ByUnCompressedSize:
        return key->UncompressedSize > item->UncompressedSize ? 1 : -1;
    case ByRate:
        return CompressionPercent(key->CompressedSize, key->UncompressedSize) -
               CompressionPercent(item->CompressedSize, item->UncompressedSize);
    case ByNone:
        break;
    }
    if (item->DiskStart != key->DiskStart)
        return item->DiskStart < key->DiskStart ? -1 : 1;
    if (key->LocalHeaderOffset < item->LocalHeaderOffset)
        return 1;
    return key->LocalHeaderOffset == item->LocalHeaderOffset ? 0 : -1;
}

}  // namespace quiba
