#pragma once
// Decoding one entry's data by its compression method: stored, shrunk, reduced
// (factors 1 to 4), imploded, deflated, Deflate64, bzip2, LZMA, Zstandard, xz and PPMd. The extraction run calls DecodeEntry with
// the frame prepared for the entry; tests and fuzz targets use DecodeBuffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/DecodeResult.h"
#include "codecs/DecompressFrame.h"

namespace quiba {

// Compression methods the engine decodes.
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodShrunk = 1;
inline constexpr uint16_t kMethodReducedFirst = 2;  // factor 1
inline constexpr uint16_t kMethodReducedLast = 5;   // factor 4
inline constexpr uint16_t kMethodImploded = 6;
inline constexpr uint16_t kMethodDeflated = 8;
inline constexpr uint16_t kMethodDeflate64 = 9;
inline constexpr uint16_t kMethodBzip2 = 12;
inline constexpr uint16_t kMethodLzma = 14;
inline constexpr uint16_t kMethodZstd = 93;
inline constexpr uint16_t kMethodXz = 95;
inline constexpr uint16_t kMethodPpmd = 98;  // PPMd variant I, revision 1

// The last error message an extraction sets for a method it does not know, and the
// caption of the message box that shows it.
inline constexpr const char* kUnknownCompressionMethod = "Unknown Compression Method";
inline constexpr const char* kZipErrorCaption = "Zip Error";

bool IsKnownMethod(uint16_t method);

// Decodes the frame's current entry (BeginEntry done) with the decoder of method.
// flags is the entry's general purpose bit flag (explode reads its window size and
// tree count from bits 1 and 2, LZMA its end marker from bit 1; the other methods
// ignore it). A decoder that ends
// normally but only after consuming bits beyond the compressed data gives drBadData:
// the data was cut short. Exceptions of the frame
// (cancel, premature end, the size guard, write errors) pass through, except where
// inflate absorbs them inside a block. An unknown method reads nothing and returns
// drUnknownMethod; the caller reports kUnknownCompressionMethod.
int DecodeEntry(TDecompressFrame& frame, uint16_t method, uint16_t flags);

// Decodes in[0, inSize) as the data of an entry with the given method, flags and
// uncompressed size, appending the output to out. Output beyond uncompressedSize is
// refused by the frame's size guard; that ends decoding with drBadData.
int DecodeBuffer(uint16_t method, uint16_t flags, const uint8_t* in, size_t inSize, std::vector<uint8_t>& out,
                 size_t uncompressedSize);

}  // namespace quiba
