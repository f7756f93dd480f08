/*
 * Decompresses a gzip file with zlib in fixed blocks. Read fills the output buffer from inflate,
 * while FillInput refills the input buffer from the file as inflate drains it. At each member's
 * end, NextMemberFollows decides whether another gzip member starts or the stream is done. The
 * three share the z_stream, both buffers and the inputEnded_ and finished_ flags, and consumed_
 * counts the compressed bytes taken from the file.
 */
#include "GzipSource.h"

#include <zlib.h>

namespace quiba::formats {

namespace {

constexpr size_t kInputBlock = 64 * 1024;
constexpr size_t kOutputBlock = 256 * 1024;
// Window bits for a gzip wrapper only (16 + 15): the trailer is checked by zlib.
constexpr int kGzipWindow = 16 + MAX_WBITS;

}  // namespace

struct TGzipSource::Stream {
    z_stream z{};
};

bool TGzipSource::IsGzip(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char magic[2] = {};
    // A file shorter than two bytes is never taken for gzip.
    const bool gzip = std::fread(magic, 1, 2, f) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    std::fclose(f);
    return gzip;
}

TGzipSource::TGzipSource(const std::string& path)
    : stream_(std::make_unique<Stream>()), in_(kInputBlock), out_(kOutputBlock)
{
    // On failure the file is never opened, so Good() reports false.
    if (inflateInit2(&stream_->z, kGzipWindow) != Z_OK) {
        error_ = "out of memory";
        return;
    }
    file_ = std::fopen(path.c_str(), "rb");
}

TGzipSource::~TGzipSource()
{
    inflateEnd(&stream_->z);
    if (file_)
        std::fclose(file_);
}

bool TGzipSource::FillInput()
{
    // Buffered input is used up before the file is read again, and once the file has returned
    // nothing it is not read any more.
    if (stream_->z.avail_in > 0 || inputEnded_)
        return stream_->z.avail_in > 0;
    const size_t n = std::fread(in_.data(), 1, in_.size(), file_);
    if (n == 0) {
        inputEnded_ = true;
        return false;
    }
    consumed_ += n;
    stream_->z.next_in = in_.data();
    stream_->z.avail_in = static_cast<uInt>(n);
    return true;
}

bool TGzipSource::NextMemberFollows()
{
    // A member ended: another one may follow (pigz, cat a.gz b.gz); anything else is
    // trailing data gzip ignores too.
    if (!FillInput())
        return false;
    // FillInput left exactly one byte: it is moved to the front and more is read behind it, so two
    // magic bytes split across a block boundary can still be checked.
    if (stream_->z.avail_in < 2) {
        const unsigned char first = *stream_->z.next_in;
        in_[0] = first;
        const size_t n = std::fread(in_.data() + 1, 1, in_.size() - 1, file_);
        consumed_ += n;
        stream_->z.next_in = in_.data();
        stream_->z.avail_in = static_cast<uInt>(n + 1);
    }
    // Trailing bytes that are not a gzip member end the stream without an error.
    if (stream_->z.avail_in < 2 || stream_->z.next_in[0] != 0x1f || stream_->z.next_in[1] != 0x8b)
        return false;
    // Prepares inflate for the next member's header while the buffered input stays in place.
    return inflateReset2(&stream_->z, kGzipWindow) == Z_OK;
}

bool TGzipSource::Read(const void*& data, size_t& size)
{
    data = out_.data();
    size = 0;
    if (finished_)
        return true;
    stream_->z.next_out = out_.data();
    stream_->z.avail_out = static_cast<uInt>(out_.size());
    while (stream_->z.avail_out > 0) {
        if (!FillInput()) {
            // Bytes already decoded in this call are returned first; only a call that decodes
            // nothing reports the early end.
            if (size_t(stream_->z.next_out - out_.data()) > 0)
                break;
            error_ = "the gzip data ends early";
            return false;
        }
        const int r = inflate(&stream_->z, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            if (!NextMemberFollows()) {
                finished_ = true;
                break;
            }
            continue;
        }
        // Z_BUF_ERROR only means no progress was possible with the current buffers, so the loop
        // refills the input and tries again.
        if (r != Z_OK && r != Z_BUF_ERROR) {
            error_ = std::string("gzip: ") + (stream_->z.msg ? stream_->z.msg : "the data cannot be decoded");
            return false;
        }
    }
    // Size 0 reaches the caller only once finished_ is set, because the loop breaks early
    // otherwise only when some output exists.
    size = static_cast<size_t>(stream_->z.next_out - out_.data());
    return true;
}

}  // namespace quiba::formats
