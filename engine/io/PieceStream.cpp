/*
 * Joins the pieces of a split archive into one read-only stream, and finds the file names of such
 * a split. The constructor records where each piece begins in the whole, Read maps the shared
 * position onto a piece and an offset inside it, and Seek only moves that shared position.
 * BytePieces probes numbered neighbours through the exists callback, so it opens no file itself.
 */
#include "io/PieceStream.h"

#include <algorithm>
#include <functional>

#include "base/Format.h"
#include "base/ZipExceptions.h"

namespace quiba {

TPieceStream::TPieceStream(std::vector<std::unique_ptr<TStream>> pieces)
{
    for (auto& stream : pieces) {
        TPiece piece;
        piece.stream = std::move(stream);
        // Pieces are laid end to end: with pieces of 100 and 50 bytes the starts are 0 and 100 and
        // size_ becomes 150.
        piece.start = size_;
        piece.size = piece.stream->Size();
        size_ += piece.size;
        pieces_.push_back(std::move(piece));
    }
}

int64_t TPieceStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count && position_ < size_) {
        // The piece holding the position: the last one that starts at or before it.
        const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), position_,
                                         [](int64_t at, const TPiece& piece) { return at < piece.start; });
        // it is never begin(): Seek keeps position_ at 0 or more and the first piece starts at 0.
        // Empty pieces share their start with the next piece, and upper_bound picks the last of
        // them, the one that holds the byte.
        TPiece& piece = *(it - 1);
        const int64_t inPiece = position_ - piece.start;
        if (inPiece >= piece.size)
            break;
        // This stream alone tracks where reading stands, so each pass sets the piece's own
        // position; reading 30 bytes at 90 over pieces of 100 and 50 takes 10 from the first, then
        // 20 from the second at its offset 0.
        piece.stream->SetPosition(inPiece);
        const int64_t n = piece.stream->Read(out + done, std::min(count - done, piece.size - inPiece));
        // A piece read that returns nothing ends the call with the bytes gathered so far.
        if (n <= 0)
            break;
        done += n;
        position_ += n;
    }
    return done;
}

int64_t TPieceStream::Write(const void*, int64_t)
{
    throw EWriteError("The pieces of a split archive are read only");
}

int64_t TPieceStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    default: position_ = size_ + offset; break;
    }
    // A negative result is clamped to 0; a position past the end is kept, and Read then returns 0.
    position_ = std::max<int64_t>(position_, 0);
    return position_;
}

int TPieceStream::Handle() const
{
    return pieces_.empty() ? -1 : pieces_.front().stream->Handle();
}

std::vector<std::string> BytePieces(const std::string& name, const std::function<bool(const std::string&)>& exists)
{
    const size_t dot = name.find_last_of('.');
    // Only a name ending in a dot and exactly three digits qualifies, such as "a.zip.002"; its
    // base "a.zip" is then probed as a.zip.001, a.zip.002 and onward, stopping at the first
    // missing number.
    if (dot == std::string::npos || name.size() - dot != 4 ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const std::string base = name.substr(0, dot);
    std::vector<std::string> pieces;
    for (int n = 1; n <= 999; ++n) {
        const std::string piece = base + Format(".%3.3d", n);
        if (!exists(piece))
            break;
        pieces.push_back(piece);
    }
    // A single piece is no split, and a name outside the run found (a.zip.005 when only .001 and
    // .002 exist) gives none as well.
    if (pieces.size() < 2 || std::find(pieces.begin(), pieces.end(), name) == pieces.end())
        return {};
    return pieces;
}

}  // namespace quiba
