#pragma once
// The methods of today's tools that the engine decodes through their reference
// libraries: bzip2 (method 12, libbz2), LZMA (14, liblzma's LZMA1 decoder behind the
// zip's 4-byte LZMA header), Zstandard (93, libzstd) and xz (95, liblzma). Each runs
// in the decompression frame: input in whole blocks from the frame, output through
// its sink (size guard, CRC, progress). Results are those of TDecodeResult.

#include <cstdint>

namespace quiba {

class TDecompressFrame;

int DecodeBzip2(TDecompressFrame& frame);
// flags: general purpose bit 1 says the LZMA data ends with an end marker; without it
// the data ends at the entry's uncompressed size.
int DecodeLzma(TDecompressFrame& frame, uint16_t flags);
int DecodeZstd(TDecompressFrame& frame);
int DecodeXz(TDecompressFrame& frame);

}  // namespace quiba
