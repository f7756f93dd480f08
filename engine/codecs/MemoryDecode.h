#pragma once
// Running a decoder over memory, for tests and fuzz targets: the input is one entry's
// compressed data in a buffer, the output is appended to a vector.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codecs/DecompressFrame.h"

namespace quiba {

// Reads compressed data from memory and appends the decoded bytes to a vector.
class TMemoryDecodeHost : public TDecompressHost {
public:
    TMemoryDecodeHost(const uint8_t* in, size_t size, std::vector<uint8_t>& out) : in_(in), left_(size), out_(out) {}
    size_t ReadArchive(uint8_t* buffer, size_t n) override;
    size_t WriteOutput(const uint8_t* data, size_t n) override;

private:
    const uint8_t* in_;
    size_t left_;
    std::vector<uint8_t>& out_;
};

// Runs decode over in[0, inSize) as the data of one entry of the given uncompressed
// size, appending the output to out. Output beyond uncompressedSize is refused by the
// frame's size guard, and a decoder that ended normally only by reading bits beyond
// the data was cut short: both give irBadData (Inflate.h). Otherwise decode's result.
int DecodeInMemory(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t uncompressedSize,
                   const std::function<int(TDecompressFrame&)>& decode);

}  // namespace quiba
