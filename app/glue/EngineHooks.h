#pragma once
// Answers the engine's user-interface hooks (file and folder dialogs, message boxes,
// the busy cursor, message processing) through the program's prompt seam.

#include "read/UserInterfaceHooks.h"

namespace quiba::app {

class TPrompts;

void InstallEngineHooks(quiba::TUserInterfaceHooks& hooks, TPrompts& prompts);

}  // namespace quiba::app
