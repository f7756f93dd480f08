/*
 * Fills two list columns every format shares: a five-letter attribute flag string, and the space
 * saved as a whole percentage rounded to the nearest.
 */
#include "ListColumns.h"

#include "platform/FileAttributes.h"

namespace quiba::cli {

std::string AttributeText(uint32_t attributes)
{
    std::string text = "-----";
    if (attributes & platform::faDirectory)
        text[0] = 'd';
    if (attributes & platform::faArchive)
        text[1] = 'a';
    if (attributes & platform::faReadOnly)
        text[2] = 'r';
    if (attributes & platform::faHidden)
        text[3] = 'h';
    if (attributes & platform::faSysFile)
        text[4] = 's';
    return text;
}

int Ratio(uint64_t size, uint64_t packed)
{
    if (size == 0)
        return 0;
    // Adding size/2 rounds: size 3, packed 2 gives (200 + 1) / 3 = 67, so 33; size 100, packed 150
    // gives -50.
    return static_cast<int>(100 - static_cast<int64_t>((packed * 100 + size / 2) / size));
}

}  // namespace quiba::cli
