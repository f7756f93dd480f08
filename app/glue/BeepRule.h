#pragma once
// The beep after a long command: when a timed command took more than ten seconds and
// the user asked for it (option BeepOnLongOps), the system beep sounds.

#include <cstdint>

namespace quiba::app {

class TOptionsManager;

// Longest run, in milliseconds, that ends without a beep.
inline constexpr uint32_t kLongOperationMs = 10000;

// True when a run of elapsedMs calls for the beep under the current options.
bool NeedsBeep(const TOptionsManager& options, uint32_t elapsedMs);

// Sounds the system beep when NeedsBeep says so; returns whether it did.
bool ApplyBeepRule(const TOptionsManager& options, uint32_t elapsedMs);

}  // namespace quiba::app
