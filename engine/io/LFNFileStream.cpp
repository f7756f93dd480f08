/*
 * Opens the file through the holder base before the buffer wraps it; device flushing applies only
 * to writing modes.
 */
#include "io/LFNFileStream.h"

namespace quiba {

TLFNFileStream::TLFNFileStream(const std::string& fileName, int bufferSize, bool flushOnClose, uint32_t mode)
    : detail::LFNFileHolder(fileName, mode), TS_BufferStream(*File, bufferSize)
{
    FlushOnDestroy = flushOnClose && platform::ModeWrites(mode);
}

}  // namespace quiba
