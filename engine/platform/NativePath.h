#pragma once
// The one conversion between the engine's paths and the operating system's paths.
//
// Inside the engine a path separates its components with "\" (the form archive names
// and the directory walker use). The file system on POSIX separates them with "/" and
// allows "\" inside a file name. The mapping is:
//
//   native "/"      <->  engine "\"
//   native "\"      <->  engine U+F05C U+F05C   (two private-use characters)
//   native U+F05C   <->  engine U+F05C "_"
//
// Every other byte passes through unchanged, so "/home/u/x" becomes "\home\u\x" and
// back. The two escapes form a prefix-free code, so every native path survives the
// trip to the engine form and back bit for bit, even a name that holds "\" or U+F05C.
//
// ToNativePath also lets "/" pass through unchanged: an engine path never holds "/",
// so a caller that hands a native path (without backslashes) to an engine function
// still reaches the right file. A lone U+F05C not followed by U+F05C or "_" is kept.

#include <string>
#include <string_view>

namespace quiba::platform {

std::string FromNativePath(std::string_view native);
std::string ToNativePath(std::string_view engine);

}  // namespace quiba::platform
