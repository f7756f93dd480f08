#include "write/RunState.h"

namespace quiba {

TRunState::TRunState()
    : NewMaster(std::make_unique<TSortedZip>(dupError, true))
{
    NewMaster->SortType = ByNone;
    NewEnd.Reset();
}

TDeflateCompressor& TRunState::Compressor()
{
    if (!compressor_)
        compressor_ = std::make_unique<TDeflateCompressor>();
    return *compressor_;
}

}  // namespace quiba
