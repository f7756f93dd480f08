#pragma once
// Naming and labelling rules of multi-disk sets: numbered part files (name.001,
// name.002 ...) and removable disks labelled "PKBACK# 001", "PKBACK# 002" ...

#include <string>

namespace quiba {

// The name with its extension replaced by "." and n as three digits (%3.3d); a name
// without an extension gets one. Works on native and engine paths alike.
std::string PartFileName(const std::string& name, int n);

// The path with its extension replaced by newExtension (which includes the dot).
std::string ChangeFileExt(const std::string& name, const std::string& newExtension);

// A disk's label fits part n when the last three of its first 11 characters are n
// as three digits.
bool DiskLabelFits(const std::string& label, int n);

}  // namespace quiba
