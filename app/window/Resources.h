#pragma once
// Makes the icons and help pages compiled into the program available under ":/".

namespace quiba::app {
void InitResources();
}
