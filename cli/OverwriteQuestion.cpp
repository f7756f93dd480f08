/*
 * Asks, entry by entry, whether to replace an existing file, and keeps an All or None answer for
 * later calls.
 */
#include "OverwriteQuestion.h"

#include "CliSession.h"

namespace quiba::cli {

bool OverwriteQuestion::Ask(Session& session, const std::string& name)
{
    if (none_ || !Terminal::CanAsk())
        return false;
    if (all_)
        return true;
    session.ClearProgress();
    std::string answer;
    Terminal::Ask("Replace " + name + "? [y]es, [n]o, [A]ll, [N]one: ", answer, false);
    // Only an exact A or N sticks; any answer other than y, Y or yes declines just this file.
    all_ = answer == "A";
    none_ = answer == "N";
    return all_ || answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace quiba::cli
