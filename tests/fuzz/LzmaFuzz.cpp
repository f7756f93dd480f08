// Fuzzes the LZMA (method 14, liblzma) decoder alone: the input's first byte picks a
// smaller output limit and, by its lowest bit, whether the data ends with an end
// marker (general purpose bit 1) or at the entry's size; the rest is the entry's data
// with the zip's LZMA header. Checks in DecoderFuzz.h.

#include "DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool endMarker = size > 0 && (data[0] & 1) != 0;
    quiba::fuzz::FuzzDecoder(quiba::kMethodLzma, endMarker ? 0x0002 : 0, data, size, !endMarker);
    return 0;
}
