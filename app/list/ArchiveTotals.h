#pragma once
// Totals over all entries of an archive, as the information box shows them. The sums
// are 64-bit: an archive's entries together may hold far more than 4 GiB.

#include <cstdint>

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

struct TArchiveTotals {
    uint64_t packed = 0;
    uint64_t size = 0;
    int files = 0;
};

TArchiveTotals SumEntries(const quiba::TVOZEvOvo& engine);

// Space saved in percent: 100 - packed * 100 / size, rounded to the nearest integer with
// halves to even; 0 when size is 0, negative when the entries grew. Exact for every pair
// of 64-bit sums.
int CompressionRatio(uint64_t packed, uint64_t size);

}  // namespace quiba::app
