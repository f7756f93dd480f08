#include "write/RunState.h"

namespace quiba {

TRunState::TRunState()
    : NewMaster(std::make_unique<TSortedZip>(dupError, true)), NewIndex(std::make_unique<TSortedZip>(dupError, false))
{
    NewMaster->SortType = ByNone;
    NewIndex->SortType = ByName;
    NewIndex->CaseSensitiveNames = true;
    NewEnd.Reset();
}

}  // namespace quiba
