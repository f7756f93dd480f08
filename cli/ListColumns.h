#pragma once
// Columns of the list command that every archive format fills alike.

#include <cstdint>
#include <string>

namespace quiba::cli {

// "dar--": d (folder), a (archive), r (read-only), h (hidden), s (system).
std::string AttributeText(uint32_t attributes);

// Space saved, in percent of the original size (negative when the entry grew).
int Ratio(uint64_t size, uint64_t packed);

}  // namespace quiba::cli
