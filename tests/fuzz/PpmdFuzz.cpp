// Fuzzes the PPMd (method 98, PPMd variant I) decoder alone: the input's first byte
// picks a smaller output limit, the rest is the entry's data, parameter word first.
// Checks in DecoderFuzz.h. The seeds in corpus/Ppmd are the data of entries that
// 7z a -tzip wrote with -mm=PPMd at -mx=1 and -mx=9 and with 1 MiB of memory at orders
// 2 and 16 (a text and binary records; first byte 0xFF, or 0x02 for a smaller limit),
// and 150 KB of prose in 1 MiB at order 16, which runs out of memory: restarted
// (-mm=PPMd:mem=1m:o=16) and cut off (the same with -mx=9). freeze-restore names the
// "freeze" restore method in its parameter word, which the decoder does not decode.

#include "DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quiba::fuzz::FuzzDecoder(quiba::kMethodPpmd, 0, data, size);
    return 0;
}
