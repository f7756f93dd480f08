#include "app/window/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void InitQuibaResources()
{
    Q_INIT_RESOURCE(quiba);
}

namespace quiba::app {

void InitResources()
{
    InitQuibaResources();
}

}  // namespace quiba::app
