#pragma once
// The files of a multi-volume archive, in reading order, found from any one of them:
// "name.part1.rar", "name.part2.rar" ... (any part given: the set starts at part 1) and
// the older "name.rar", "name.r00", "name.r01" ... (given the ".rar" or any ".rNN").
// Any other file is a set of one.

#include <string>
#include <vector>

namespace quiba::formats {

std::vector<std::string> ArchiveVolumes(const std::string& path);

}  // namespace quiba::formats
