// The desktop host's look for a Wayland compositor before Qt connects.
#include "wayland_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform::ui::qt {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool connects(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminator must fit in sun_path. A longer path fails here instead of being
  // cut short.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The socket is only a probe: it is closed whatever the result, and Qt makes its own connection.
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

bool waylandReachable(std::string& why) {
  // WAYLAND_SOCKET names a connection the client already holds, so there is nothing to probe.
  if (!environment("WAYLAND_SOCKET").empty()) return true;
  auto name = environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  // An absolute name is used as it stands. "wayland-1" with XDG_RUNTIME_DIR "/run/user/1000"
  // becomes "/run/user/1000/wayland-1".
  if (name.front() != '/') {
    auto runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
      why = "no Wayland display " + name + " (XDG_RUNTIME_DIR is not set)";
      return false;
    }
    path = runtime + "/" + name;
  }
  if (connects(path)) return true;
  // The reason names both the display and the path tried, so it shows when XDG_RUNTIME_DIR pointed
  // elsewhere.
  why = "the Wayland display " + name + " cannot be reached at " + path;
  return false;
}

}  // namespace platform::ui::qt
