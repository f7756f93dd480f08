/*
 * Returns the text after Name's last "/", or all of Name without one.
 */
#include "OtherEntry.h"

namespace quiba::formats {

std::string TOtherEntry::FileName() const
{
    const size_t slash = Name.find_last_of('/');
    return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

}  // namespace quiba::formats
