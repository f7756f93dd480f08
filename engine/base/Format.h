#pragma once
// printf-style formatting of the engine's message texts ("Index %d is out of range").

#include <cstdarg>
#include <string>

namespace quiba {

[[gnu::format(printf, 1, 2)]] std::string Format(const char* pattern, ...);

}  // namespace quiba
