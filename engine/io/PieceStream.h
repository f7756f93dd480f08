#pragma once
// TPieceStream: the files of a byte split (name.zip.001, name.zip.002 ...: one archive
// cut into pieces by a file splitter) read as the one file they were. Read only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Stream.h"

namespace quiba {

class TPieceStream : public TStream {
public:
    // The pieces, in order, open for reading.
    explicit TPieceStream(std::vector<std::unique_ptr<TStream>> pieces);

    int64_t Read(void* buffer, int64_t count) override;
    // Raises EWriteError: the pieces are never written through this stream.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return size_; }
    // The first piece's: the stamp of the archive is that of its first piece.
    int Handle() const override;

private:
    struct TPiece {
        std::unique_ptr<TStream> stream;
        int64_t start = 0;  // where the piece begins in the whole
        int64_t size = 0;
    };
    std::vector<TPiece> pieces_;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// The pieces of the byte split name belongs to (name ends in .001, .002 ...; the
// pieces are numbered from 001 without a gap), or none when name is not numbered or
// no second piece lies beside the first. exists tells whether a file is there.
std::vector<std::string> BytePieces(const std::string& name, const std::function<bool(const std::string&)>& exists);

}  // namespace quiba
