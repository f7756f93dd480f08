#pragma once
// Moving a finished file into place (the last step of rewriting an archive).

#include <functional>
#include <string>

namespace quiba {

// Receives the caption and text of a failure the user must see; the engine shows no
// windows itself, the caller decides how to present it.
using TReportMessage = std::function<void(const std::string& caption, const std::string& text)>;

// Moves source to target, replacing an existing target. On one file system the old
// target is first renamed to target + "$$$", the source renamed to the target and the
// old target deleted; should the second rename fail, the old target is renamed back.
// Where renaming is not possible the source is copied (and stays): the copy goes to a
// new file beside the target that replaces the target only when complete, so a failed
// copy leaves the old target as it was.
//
// Returns false on failure, after passing "Error" and "Could not copy from <source> ->
// <target>" to report (when given). Paths are engine paths.
bool MoveOrCopyFile(const std::string& source, const std::string& target, const TReportMessage& report = {});

}  // namespace quiba
