#include "app/list/ArchiveTotals.h"

#include <limits>

#include "read/VOZEvOvo.h"

namespace quiba::app {

TArchiveTotals SumEntries(const quiba::TVOZEvOvo& engine)
{
    TArchiveTotals totals;
    totals.files = engine.EntryCount();
    for (int i = 0; i < totals.files; ++i) {
        totals.packed += engine.EntryPackedSize(i);
        totals.size += engine.EntrySize(i);
    }
    return totals;
}

int CompressionRatio(uint64_t packed, uint64_t size)
{
    if (size == 0)
        return 0;
    // packed * 100 needs up to 71 bits: the quotient is taken in 128-bit arithmetic.
    __extension__ using Wide = unsigned __int128;
    const Wide scaled = static_cast<Wide>(packed) * 100;
    Wide quotient = scaled / size;
    const Wide twiceRemainder = (scaled % size) * 2;
    if (twiceRemainder > size || (twiceRemainder == size && (quotient & 1) != 0))
        ++quotient;
    // 100 is even, so rounding the packed share halves to even rounds the saving so too.
    // Entries that grew beyond all measure (a damaged directory) stay within an int.
    const Wide largest = std::numeric_limits<int>::max();
    return static_cast<int>(100 - static_cast<int64_t>(quotient < largest ? quotient : largest));
}

}  // namespace quiba::app
