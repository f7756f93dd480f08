#pragma once
// Exploding (zip method 6): a 4 KiB or 8 KiB sliding dictionary whose literals, match
// lengths and distances are coded with Shannon-Fano trees sent at the start of the
// data, running in the engine's decompression frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiba {

class TDecompressFrame;

// General purpose flag bits of an imploded entry.
inline constexpr uint16_t kImplodeBigWindow = 0x0002;    // 8 KiB dictionary (else 4 KiB)
inline constexpr uint16_t kImplodeLiteralTree = 0x0004;  // three trees (else literals are plain bytes)

// Width of the distance tree's root lookup: 8 bits for entries of 200001 compressed
// bytes or more (not counting an encryption header), 7 bits below.
unsigned ExplodeDistanceRootBits(uint64_t compressedSize);

// Decodes the current entry of the frame (BeginEntry done) into the frame's sink,
// producing exactly the entry's uncompressed size. flags is the entry's general
// purpose bit flag. A bad tree description or an incomplete tree gives irBadData
// (Inflate.h), an over-subscribed tree irBadLengths, both without output; an invalid
// code, or data that runs out long before the output is complete, stops decoding with
// irBadData and drops the bytes not yet handed to the sink. Exceptions of the frame
// pass through.
int Explode(TDecompressFrame& frame, uint16_t flags);

// The same decoder over memory, for tests and fuzzing (see DecodeBuffer). The
// compressed size seen by the decoder is inSize.
int ExplodeBuffer(const uint8_t* in, size_t inSize, uint16_t flags, std::vector<uint8_t>& out,
                  size_t uncompressedSize);

}  // namespace quiba
