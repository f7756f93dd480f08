/*
 * Formats printf-style into a std::string in two passes: vsnprintf with a null buffer measures the
 * text, then a buffer one byte larger for the terminator receives it.
 */
#include "base/Format.h"

#include <cstdio>
#include <vector>

namespace quiba {

std::string Format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string result;
    // A negative result (an encoding error) or empty output returns an empty string.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
        result.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    return result;
}

}  // namespace quiba
