// Whether a Wayland compositor answers where a client would look for it.
// Qt ends the process when its Wayland platform cannot connect, so the
// desktop host asks first and falls back to the headless host instead.
#pragma once

#include <string>

namespace platform::ui::qt {

// True when the socket that WAYLAND_DISPLAY names (a path, or a name in
// XDG_RUNTIME_DIR; "wayland-0" when unset) takes a connection, or when
// WAYLAND_SOCKET hands the client a connection already made. Otherwise
// false, with the reason in `why`.
bool waylandReachable(std::string& why);

}  // namespace platform::ui::qt
