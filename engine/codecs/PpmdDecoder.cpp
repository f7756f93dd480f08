/*
 * Reads a two-byte parameter word through the range decoder, checks it, reserves the model's
 * memory, starts the coder and the model, then decodes symbols until the end mark. Decoded bytes
 * gather in the frame's output buffer and go to the sink a block at a time, with the last partial
 * block flushed even after damage.
 */
#include "codecs/PpmdDecoder.h"

#include <memory>

#include "codecs/DecodeResult.h"
#include "codecs/DecompressFrame.h"
#include "codecs/PpmdModel.h"
#include "codecs/PpmdRangeDecoder.h"

namespace quiba {

std::optional<TPpmdParameters> ParsePpmdParameters(uint16_t word)
{
    TPpmdParameters p;
    p.order = (word & 0x0Fu) + 1;
    // Bits 4-11 plus one, in MiB: a field of 0 gives 1 MiB, and 255 gives 256 MiB.
    p.memoryBytes = ((word >> 4 & 0xFFu) + 1) << 20;
    p.restoreMethod = word >> 12;
    if (p.order < TPpmdModel::kMinOrder || p.restoreMethod > 2 || p.memoryBytes > kPpmdMemoryLimit)
        return std::nullopt;
    return p;
}

namespace {

constexpr unsigned kRestoreFreeze = 2;

// Decodes symbols into the frame's output buffer, handing it to the sink whenever it
// fills, until the end mark or damage.
int DecodeSymbols(TDecompressFrame& frame, TPpmdModel& model, TPpmdRangeDecoder& rc)
{
    uint8_t* const out = frame.OutputBuffer();
    size_t fill = 0;
    int result = drOk;
    try {
        for (;;) {
            const int symbol = model.DecodeSymbol(rc);
            if (rc.ReadPastEnd()) {
                result = drBadData;
                break;
            }
            if (symbol < 0) {
                // A negative symbol counts as success only when it is the end mark and the coder's
                // flush checks out.
                result = symbol == TPpmdModel::kEndMark && rc.FinishedCleanly() ? drOk : drBadData;
                break;
            }
            out[fill++] = static_cast<uint8_t>(symbol);
            if (fill == TDecompressFrame::kBlockSize) {
                frame.Sink(out, fill);
                fill = 0;
            }
        }
    } catch (const TPpmdDamaged&) {
        result = drBadData;
    }
    // Runs on every exit from the loop, so bytes decoded before damage still reach the sink.
    frame.Sink(out, fill);
    return result;
}

}  // namespace

int DecodePpmd(TDecompressFrame& frame)
{
    TPpmdRangeDecoder rc(frame);
    uint8_t header[2];
    for (uint8_t& b : header) {
        if (!rc.ReadHeaderByte(b))
            return drBadData;
    }
    // The first byte is the low half of the word.
    const auto parameters = ParsePpmdParameters(static_cast<uint16_t>(header[0] | header[1] << 8));
    if (!parameters)
        return drBadData;
    if (parameters->restoreMethod == kRestoreFreeze)
        return drUnknownMethod;

    auto model = std::make_unique<TPpmdModel>();
    if (!model->Reserve(parameters->memoryBytes))
        return drNoMemory;
    if (!rc.Start())
        return drBadData;
    model->Start(parameters->order, parameters->restoreMethod);
    return DecodeSymbols(frame, *model, rc);
}

}  // namespace quiba
