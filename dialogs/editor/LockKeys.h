#pragma once
// The state of the keyboard's lock keys, for the editor's status bar indicators.

namespace quiba::app {

struct TLockKeys {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// Read from the keyboard lights the kernel shows under /sys/class/leds; a key whose
// light is not there reads as off.
TLockKeys ReadLockKeys();

}  // namespace quiba::app
