#pragma once
// Whether a symbolic link taken from an archive may be made: its target, resolved from
// the folder the link is put in, must stay inside the destination folder. Otherwise an
// archive could plant a link to a place outside it (/etc, the user's home) and a later
// entry, or the user, would write through it.
//
// A target is accepted only when it is relative, has no ".." after a named component
// ("a/../.." could climb out through a link made later in the same run), stays inside
// the destination when its "." and ".." are worked out, and still does when the links
// that already exist on its way are followed.

#include <string>
#include <string_view>

namespace quiba {

// destDir and linkPath are native paths (destDir may be empty: the current folder).
bool LinkStaysInside(const std::string& destDir, const std::string& linkPath, std::string_view target);

// A link entry is first extracted as a file holding its target, with the entry's CRC
// checked. This turns that file into the link when the target stays inside destDir.
enum class TLinkOutcome { Made, Outside, Failed };
struct TLinkResult {
    TLinkOutcome Outcome = TLinkOutcome::Failed;
    std::string Target;
};
TLinkResult TurnIntoLink(const std::string& destDir, const std::string& nativePath);

}  // namespace quiba
