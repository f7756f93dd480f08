// Fuzzes the Deflate64 (method 9) decoder alone: the input's first byte picks a smaller output
// limit, the rest is the entry's data. Checks in DecoderFuzz.h.

#include "DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quiba::fuzz::FuzzDecoder(quiba::kMethodDeflate64, 0, data, size);
    return 0;
}
