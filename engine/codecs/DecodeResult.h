#pragma once
// What a decoder answers: the result codes every decoder and the dispatcher share
// (DecoderDispatch.h), kept apart so a decoder never includes the dispatcher that
// calls it.

namespace quiba {

// Result of decoding one entry. The first four are the decoders' own results (the
// values of TInflateResult); drUnknownMethod means nothing was decoded.
enum TDecodeResult : int {
    drOk = 0,            // the data was decoded to its end
    drBadData = 1,       // damaged data ended decoding early
    drBadLengths = 2,    // a bad block type or an impossible code (inflate, explode)
    drNoMemory = 3,      // the decoder's tables could not be allocated
    drUnknownMethod = 4, // a method the engine does not decode (e.g. 7, tokenizing)
};

}  // namespace quiba
