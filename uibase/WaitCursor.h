#pragma once
// The hourglass for the lifetime of a command step; the normal cursor comes back on
// every path out, also when an engine error escapes.

#include <QApplication>

namespace quiba::app {

class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace quiba::app
