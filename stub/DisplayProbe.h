#pragma once
// Whether a window can be shown: a display the program can actually reach. Qt ends a
// program that names a display it cannot reach (an ssh session whose forwarding is
// gone, a DISPLAY left over from another session), so the program looks first and
// works in text mode instead.

namespace quiba::stub {

// True when the X server of DISPLAY or the Wayland compositor of WAYLAND_DISPLAY
// accepts a connection, or when a Qt platform that needs neither was chosen
// (QT_QPA_PLATFORM=offscreen, vnc ...).
bool DisplayReachable();

}  // namespace quiba::stub
