/*
 * Gives TMainform::ConnectUpdateCommands a body that connects no actions.
 */
#include "MainForm.h"

namespace quiba::app {

void TMainform::ConnectUpdateCommands()
{
}

}  // namespace quiba::app
