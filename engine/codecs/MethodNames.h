#pragma once
// The names lists show for an entry's compression method.

#include <cstdint>
#include <string>

namespace quiba {

class TZipHeaderInfo;

// "Stored", "Deflated", "Deflate64", "BZip2", "LZMA", "Zstd", "XZ", "PPMd", ...;
// "Method 7"-style for a method without a name.
std::string MethodName(uint16_t method);

// The entry's method; an AES entry names its strength and the method under the
// encryption ("AES-256 Deflated"), taken from its 0x9901 block.
std::string EntryMethodName(const TZipHeaderInfo& entry);

}  // namespace quiba
