#pragma once
// Unreducing (zip methods 2 to 5, compression factors 1 to 4): follower sets that
// predict each byte from the one before it, and an expander that turns escape
// sequences into copies from up to 4 KiB back, running in the engine's decompression
// frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiba {

class TDecompressFrame;

// Decodes the current entry of the frame (BeginEntry done) into the frame's sink,
// producing exactly the entry's uncompressed size. factor is 1 to 4 (method - 1).
// Damaged data mostly produces wrong bytes (the entry then fails its CRC check); a
// follower index past its set's size, or data that runs out long before the output is
// complete, ends decoding with irBadData (Inflate.h) and drops the bytes not yet
// handed to the sink. A factor outside 1 to 4 gives
// irBadData without reading. Exceptions of the frame pass through.
int Unreduce(TDecompressFrame& frame, int factor);

// The same decoder over memory, for tests and fuzzing (see DecodeBuffer).
int UnreduceBuffer(const uint8_t* in, size_t inSize, int factor, std::vector<uint8_t>& out, size_t uncompressedSize);

}  // namespace quiba
