#pragma once
// Unshrinking (zip method 1): dynamic LZW with codes of 9 to 13 bits and a control code
// that widens the codes or frees the leaves of the string table, running in the
// engine's decompression frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiba {

class TDecompressFrame;

// Codes never grow beyond this width; a stream that asks for more is damaged.
inline constexpr unsigned kShrinkMaxCodeBits = 13;

// Decodes the current entry of the frame (BeginEntry done) into the frame's sink, until
// the compressed data is used up. Returns irComplete (Inflate.h) when the data ran
// out normally, irBadData when the data is damaged beyond decoding (a code width above
// kShrinkMaxCodeBits, a control code other than widening and partial clearing, a free
// code other than the one being defined, a string longer than the table can hold, a
// first code that is not a byte); then decoding stops and the output not yet handed to the sink is dropped, so
// the entry fails its CRC check. Exceptions of the frame pass through.
int Unshrink(TDecompressFrame& frame);

// The same decoder over memory, for tests and fuzzing (see DecodeBuffer).
int UnshrinkBuffer(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t maxOut);

}  // namespace quiba
