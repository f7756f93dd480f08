#pragma once
// Naming and labelling rules of multi-disk sets: numbered part files (name.001,
// name.002 ..., or Info-ZIP's name.z01 ... name.zip) and removable disks labelled
// "PKBACK# 001", "PKBACK# 002" ...

#include <functional>
#include <string>

namespace quiba {

// The name with its extension replaced by "." and n as three digits (%3.3d); a name
// without an extension gets one. Works on native and engine paths alike.
std::string PartFileName(const std::string& name, int n);

// Where part n of a set of numbered part files is: name.001, name.002 ... as this
// engine writes them; when that file does not exist but Info-ZIP's name for a split
// archive does (name.z01, name.z02 ..., and name.zip for the last part, lastPart),
// that one. exists tells whether a file is there. When neither exists, the name the
// part would have in the set's own style (Info-ZIP's when name ends in .zip or .zNN).
std::string NumberedPartName(const std::string& name, int n, int lastPart,
                             const std::function<bool(const std::string&)>& exists);

// The last part of the split set name is a part of, when it lies beside it: name.zip
// for Info-ZIP's name.z01, name.z02 ...; the highest of name.001, name.002 ... numbered
// without a gap. Empty when name is no such part or that last part is not there.
std::string LastPartBeside(const std::string& name, const std::function<bool(const std::string&)>& exists);

// The path with its extension replaced by newExtension (which includes the dot).
std::string ChangeFileExt(const std::string& name, const std::string& newExtension);

// A disk's label fits part n when the last three of its first 11 characters are n
// as three digits.
bool DiskLabelFits(const std::string& label, int n);

}  // namespace quiba
