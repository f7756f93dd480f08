#pragma once
// Inflate (deflate decompression, RFC 1951) running in the engine's decompression frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiba {

class TDecompressFrame;

// Result of inflate and of building one decoding table.
enum TInflateResult : int {
    irComplete = 0,    // success (table: a complete code)
    irBadData = 1,     // bad data (table: an incomplete code)
    irBadLengths = 2,  // bad block type, or an over-subscribed code
    irNoMemory = 3,    // the decoding tables could not be allocated (nothing decoded)
};

// Decodes the current entry of the frame (BeginEntry done) into the frame's sink.
//
// Damaged data (a bad block type, an over-subscribed or incomplete code, an invalid
// code, a match reaching before the entry's first byte) ends decoding at the first
// bad block: nothing further is produced, the
// bytes still in the window are dropped, no exception is raised and the result says
// why. An exception other than EUserCanceled raised while a block is decoded (a
// premature end of the archive, a refused or failed write, the size guard) is absorbed
// the same way and gives irBadData; EUserCanceled passes through. The final flush
// after the last block is not protected: its exceptions reach the caller.
int Inflate(TDecompressFrame& frame);

// Deflate64 (method 9) with the same decoder and the same rules: a 64 KiB history,
// length code 285 with 16 extra bits over a base of 3, distance codes 30 and 31.
int Inflate64(TDecompressFrame& frame);

// The same decoder over memory, for tests and fuzzing: decodes in[0, inSize) and
// appends the output to out. Output beyond maxOut is refused like output beyond an
// entry's uncompressed size, which ends decoding with irBadData.
int InflateBuffer(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t maxOut);

}  // namespace quiba
