#pragma once
// PPMd entries (zip method 98): PPMd variant I, revision 1, as the zip application
// note and 7-Zip's zip writer use it. The data starts with a 2-byte little-endian
// parameter word, bits 0-3 the model order - 1, bits 4-11 the model's memory in MiB
// - 1, bits 12-15 the restoration method; then the range-coded symbols, ended by the
// end mark (an escape out of the order-0 context) and the coder's flush.

#include <cstdint>
#include <optional>

namespace quiba {

class TDecompressFrame;

struct TPpmdParameters {
    unsigned order = 0;          // 2..16
    uint32_t memoryBytes = 0;    // 1..256 MiB
    unsigned restoreMethod = 0;  // 0 restart, 1 cut off, 2 freeze
};

// The parameters of a parameter word; none when the order is 1 or the restoration
// method is not one of 0, 1 and 2.
std::optional<TPpmdParameters> ParsePpmdParameters(uint16_t word);

// The model's memory is allocated as the parameters ask, up to this limit; the
// parameter word cannot ask for more (8 bits of MiB), and a larger claim would be
// refused as damaged.
inline constexpr uint32_t kPpmdMemoryLimit = uint32_t{256} << 20;

// Decodes the frame's current entry into its sink. drOk when the end mark came and
// the range coder ended cleanly; drBadData for a bad parameter word, a code outside
// the model's symbols, a missing end mark or data cut short; drNoMemory when the
// model's memory cannot be had; drUnknownMethod for restoration method 2 (freeze),
// which no current writer uses. Exceptions of the frame (the size guard, cancel,
// write errors) pass through.
int DecodePpmd(TDecompressFrame& frame);

}  // namespace quiba
