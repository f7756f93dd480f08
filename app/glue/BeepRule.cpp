/*
 * Decides on the system beep from the elapsed time and the BeepOnLongOps option.
 */
#include "app/glue/BeepRule.h"

#include <QApplication>

#include "uibase/Options.h"

namespace quiba::app {

bool NeedsBeep(const TOptionsManager& options, uint32_t elapsedMs)
{
    // Strictly more: a run of exactly 10000 ms does not beep.
    return elapsedMs > kLongOperationMs && options.GetOption(optBeepOnLongOps).toBool();
}

bool ApplyBeepRule(const TOptionsManager& options, uint32_t elapsedMs)
{
    if (!NeedsBeep(options, elapsedMs))
        return false;
    QApplication::beep();
    return true;
}

}  // namespace quiba::app
