#include "codecs/LibraryDecoders.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "codecs/DecodeResult.h"
#include "codecs/DecompressFrame.h"

namespace quiba {

namespace {

// A library decoder seen one call at a time: decode from input (advancing it) into
// out[0, outSize), telling how much was produced.
enum class TStep { More, End, Bad, NoMemory };

class TStreamDecoder {
public:
    virtual ~TStreamDecoder() = default;
    // inputDone: input is empty and no more will come.
    virtual TStep Step(std::span<const uint8_t>& input, bool inputDone, uint8_t* out, size_t outSize,
                       size_t& produced) = 0;
};

// Feeds the entry's data to the decoder block by block and hands each piece of output
// to the frame's sink. Bytes after the end of the decoder's stream are ignored, as
// inflate ignores them. A call that makes no progress once the input is used up
// means the data was cut short.
int Pump(TDecompressFrame& frame, TStreamDecoder& decoder)
{
    std::span<const uint8_t> input;
    bool inputDone = false;
    uint8_t* const out = frame.OutputBuffer();
    for (;;) {
        if (input.empty() && !inputDone) {
            input = frame.FetchInput();
            inputDone = input.empty();
        }
        const size_t before = input.size();
        size_t produced = 0;
        const TStep step = decoder.Step(input, inputDone, out, TDecompressFrame::kBlockSize, produced);
        frame.Sink(out, produced);
        switch (step) {
        case TStep::End: return drOk;
        case TStep::Bad: return drBadData;
        case TStep::NoMemory: return drNoMemory;
        case TStep::More: break;
        }
        if (inputDone && produced == 0 && input.size() == before)
            return drBadData;
    }
}

// Dictionaries larger than this are refused as a memory error: no tool writes them
// for zip entries, and damaged data must not make the decoder ask for gigabytes.
constexpr uint64_t kMemoryLimit = uint64_t{1} << 30;

// ---- bzip2 ------------------------------------------------------------------------

class TBzip2Decoder : public TStreamDecoder {
public:
    TBzip2Decoder() { ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK; }
    ~TBzip2Decoder() override
    {
        if (ready_)
            BZ2_bzDecompressEnd(&stream_);
    }
    bool Ready() const { return ready_; }

    TStep Step(std::span<const uint8_t>& input, bool, uint8_t* out, size_t outSize, size_t& produced) override
    {
        stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
        stream_.avail_in = static_cast<unsigned>(input.size());
        stream_.next_out = reinterpret_cast<char*>(out);
        stream_.avail_out = static_cast<unsigned>(outSize);
        const int rc = BZ2_bzDecompress(&stream_);
        input = input.subspan(input.size() - stream_.avail_in);
        produced = outSize - stream_.avail_out;
        switch (rc) {
        case BZ_OK: return TStep::More;
        case BZ_STREAM_END: return TStep::End;
        case BZ_MEM_ERROR: return TStep::NoMemory;
        default: return TStep::Bad;
        }
    }

private:
    bz_stream stream_{};
    bool ready_ = false;
};

// ---- liblzma: xz streams, and LZMA1 behind the zip's LZMA header ---------------------

class TLzmaStreamDecoder : public TStreamDecoder {
public:
    ~TLzmaStreamDecoder() override { lzma_end(&stream_); }

    TStep Step(std::span<const uint8_t>& input, bool inputDone, uint8_t* out, size_t outSize,
               size_t& produced) override
    {
        return Code(input, inputDone ? LZMA_FINISH : LZMA_RUN, out, outSize, produced);
    }

protected:
    TStep Code(std::span<const uint8_t>& input, lzma_action action, uint8_t* out, size_t outSize, size_t& produced)
    {
        stream_.next_in = input.data();
        stream_.avail_in = input.size();
        stream_.next_out = out;
        stream_.avail_out = outSize;
        const lzma_ret rc = lzma_code(&stream_, action);
        input = input.subspan(input.size() - stream_.avail_in);
        produced = outSize - stream_.avail_out;
        return Verdict(rc);
    }

    static TStep Verdict(lzma_ret rc)
    {
        switch (rc) {
        case LZMA_OK: return TStep::More;
        case LZMA_STREAM_END: return TStep::End;
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR: return TStep::NoMemory;
        default: return TStep::Bad;
        }
    }

    lzma_stream stream_ = LZMA_STREAM_INIT;
};

class TXzDecoder : public TLzmaStreamDecoder {
public:
    bool Start() { return lzma_stream_decoder(&stream_, kMemoryLimit, 0) == LZMA_OK; }
};

// A zip LZMA entry starts with the LZMA SDK's version (2 bytes) and the size of the
// properties that follow (2 bytes, 5 for LZMA1); then the raw stream. liblzma's
// .lzma decoder takes the same properties followed by the uncompressed size, so the
// decoder is given that 13-byte header first: the entry's size when the stream has no
// end marker, "unknown" (all ones, the marker then required) when general purpose
// bit 1 says it has one.
class TZipLzmaDecoder : public TLzmaStreamDecoder {
public:
    static constexpr size_t kPropertiesSize = 5;

    TZipLzmaDecoder(bool endMarker, int64_t uncompressedSize)
        : size_(endMarker ? ~uint64_t{0} : static_cast<uint64_t>(std::max<int64_t>(uncompressedSize, 0)))
    {
    }
    bool Start() { return lzma_alone_decoder(&stream_, kMemoryLimit) == LZMA_OK; }

    TStep Step(std::span<const uint8_t>& input, bool inputDone, uint8_t* out, size_t outSize,
               size_t& produced) override
    {
        if (header_.size() < kZipHeaderSize + kPropertiesSize) {
            produced = 0;
            return TakeHeader(input, inputDone, out, outSize);
        }
        return TLzmaStreamDecoder::Step(input, inputDone, out, outSize, produced);
    }

private:
    static constexpr size_t kZipHeaderSize = 4;

    TStep TakeHeader(std::span<const uint8_t>& input, bool inputDone, uint8_t* out, size_t outSize)
    {
        const size_t want = kZipHeaderSize + kPropertiesSize - header_.size();
        const size_t take = std::min(want, input.size());
        header_.insert(header_.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
        input = input.subspan(take);
        if (header_.size() >= kZipHeaderSize && (header_[2] | (header_[3] << 8)) != kPropertiesSize)
            return TStep::Bad;
        if (header_.size() < kZipHeaderSize + kPropertiesSize)
            return inputDone ? TStep::Bad : TStep::More;
        uint8_t alone[kPropertiesSize + 8];
        std::copy(header_.begin() + kZipHeaderSize, header_.end(), alone);
        for (size_t i = 0; i < 8; ++i)
            alone[kPropertiesSize + i] = static_cast<uint8_t>(size_ >> (8 * i));
        // liblzma takes input only while it has room for output, though a header
        // produces none.
        std::span<const uint8_t> prefix(alone, sizeof alone);
        size_t nothing = 0;
        const TStep step = Code(prefix, LZMA_RUN, out, outSize, nothing);
        if (step != TStep::More)
            return step;
        return prefix.empty() && nothing == 0 ? TStep::More : TStep::Bad;
    }

    uint64_t size_;
    std::vector<uint8_t> header_;
};

// ---- Zstandard --------------------------------------------------------------------

class TZstdDecoder : public TStreamDecoder {
public:
    TZstdDecoder() : stream_(ZSTD_createDStream()) {}
    ~TZstdDecoder() override { ZSTD_freeDStream(stream_); }
    bool Ready() const { return stream_ != nullptr; }

    // Frames may follow each other; the data ends whole only after a complete frame.
    TStep Step(std::span<const uint8_t>& input, bool inputDone, uint8_t* out, size_t outSize,
               size_t& produced) override
    {
        if (input.empty() && inputDone && complete_) {
            produced = 0;
            return TStep::End;
        }
        ZSTD_inBuffer in{input.data(), input.size(), 0};
        ZSTD_outBuffer o{out, outSize, 0};
        const size_t rc = ZSTD_decompressStream(stream_, &o, &in);
        input = input.subspan(in.pos);
        produced = o.pos;
        if (ZSTD_isError(rc))
            return ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation ? TStep::NoMemory : TStep::Bad;
        // 0: the frame is complete and all its output delivered.
        complete_ = rc == 0;
        return complete_ && input.empty() && inputDone ? TStep::End : TStep::More;
    }

private:
    ZSTD_DStream* stream_;
    bool complete_ = false;
};

}  // namespace

int DecodeBzip2(TDecompressFrame& frame)
{
    TBzip2Decoder decoder;
    return decoder.Ready() ? Pump(frame, decoder) : int{drNoMemory};
}

int DecodeLzma(TDecompressFrame& frame, uint16_t flags)
{
    TZipLzmaDecoder decoder((flags & 0x0002u) != 0, frame.Entry().uncompressedSize);
    return decoder.Start() ? Pump(frame, decoder) : int{drNoMemory};
}

int DecodeZstd(TDecompressFrame& frame)
{
    TZstdDecoder decoder;
    return decoder.Ready() ? Pump(frame, decoder) : int{drNoMemory};
}

int DecodeXz(TDecompressFrame& frame)
{
    TXzDecoder decoder;
    return decoder.Start() ? Pump(frame, decoder) : int{drNoMemory};
}

}  // namespace quiba
