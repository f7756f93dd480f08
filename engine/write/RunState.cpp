#include "write/RunState.h"

namespace quiba {

TRunState::TRunState()
    : NewMaster(std::make_unique<TSortedZip>(dupError, true))
{
    NewMaster->SortType = ByNone;
    NewEnd.Reset();
}

}  // namespace quiba
