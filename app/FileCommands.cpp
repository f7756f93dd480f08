/*
 * Gives TMainform::ConnectFileCommands a body that connects no actions.
 */
#include "MainForm.h"

namespace quiba::app {

void TMainform::ConnectFileCommands()
{
}

}  // namespace quiba::app
