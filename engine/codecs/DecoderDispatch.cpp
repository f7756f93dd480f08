/*
 * Maps a compression method number to its decoder and turns the decoder's finish into a result.
 * IsKnownMethod and RunDecoder accept the same set of methods: 0 to 6 and the seven newer ones
 * listed by name. DecodeEntry adds the cut-short check after any decoder has run, and DecodeBuffer
 * runs DecodeEntry over an in-memory frame.
 */
#include "codecs/DecoderDispatch.h"

#include <algorithm>
#include <cstring>

#include "codecs/Explode.h"
#include "codecs/Inflate.h"
#include "codecs/LibraryDecoders.h"
#include "codecs/MemoryDecode.h"
#include "codecs/PpmdDecoder.h"
#include "codecs/Unreduce.h"
#include "codecs/Unshrink.h"

namespace quiba {

// Decoders return inflate's result codes, and these are passed on unchanged as TDecodeResult
// values; this check keeps the two numberings equal.
static_assert(int{drOk} == int{irComplete} && int{drBadData} == int{irBadData} &&
              int{drBadLengths} == int{irBadLengths} && int{drNoMemory} == int{irNoMemory});

bool IsKnownMethod(uint16_t method)
{
    switch (method) {
    case kMethodDeflated:
    case kMethodDeflate64:
    case kMethodBzip2:
    case kMethodLzma:
    case kMethodZstd:
    case kMethodXz:
    case kMethodPpmd:
        return true;
    default:
        // Every method from stored (0) to imploded (6) has a decoder, reduced included; 7 and any
        // other number not listed are unknown.
        return method <= kMethodImploded;
    }
}

namespace {

int RunDecoder(TDecompressFrame& frame, uint16_t method, uint16_t flags)
{
    switch (method) {
    case kMethodStored:
        frame.CopyStored();
        return drOk;
    case kMethodShrunk:
        return Unshrink(frame);
    case kMethodImploded:
        return Explode(frame, flags);
    case kMethodDeflated:
        return Inflate(frame);
    case kMethodDeflate64:
        return Inflate64(frame);
    case kMethodBzip2:
        return DecodeBzip2(frame);
    case kMethodLzma:
        return DecodeLzma(frame, flags);
    case kMethodZstd:
        return DecodeZstd(frame);
    case kMethodXz:
        return DecodeXz(frame);
    case kMethodPpmd:
        return DecodePpmd(frame);
    default:
        if (method >= kMethodReducedFirst && method <= kMethodReducedLast)
            return Unreduce(frame, method - kMethodReducedFirst + 1);
        return drUnknownMethod;
    }
}

}  // namespace

int DecodeEntry(TDecompressFrame& frame, uint16_t method, uint16_t flags)
{
    const int result = RunDecoder(frame, method, flags);
    // A decoder that reached its end only by reading bits beyond the data decoded
    // something the archive does not hold: the data was cut short.
    if (result == drOk && frame.ConsumedPastEnd())
        return drBadData;
    return result;
}

int DecodeBuffer(uint16_t method, uint16_t flags, const uint8_t* in, size_t inSize, std::vector<uint8_t>& out,
                 size_t uncompressedSize)
{
    return DecodeInMemory(in, inSize, out, uncompressedSize,
                          [method, flags](TDecompressFrame& frame) { return DecodeEntry(frame, method, flags); });
}

}  // namespace quiba
