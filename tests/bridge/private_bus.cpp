// The private bus: configuration, start, stop.
#include "private_bus.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/process.h"

namespace bridge_test {

// pid_ is positive only after start spawned the daemon. The destructor sends SIGTERM and waits, so
// the daemon does not outlive the test.
PrivateBus::~PrivateBus() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  testing_support::waitExit(pid_);
}

bool PrivateBus::start() {
  // Checking that dbus-daemon exists and is executable first turns a missing daemon into a clear
  // test failure instead of a failed spawn.
  if (::access(QZ_DBUS_DAEMON, X_OK) != 0) {
    ADD_FAILURE() << "no dbus-daemon at " << QZ_DBUS_DAEMON << " (make deps installs dbus-daemon)";
    return false;
  }
  // cupsd's notifier connects as cupsd's unprivileged user.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add);
  // A system-type bus that listens only on a socket in the temporary folder. Its policy lets any
  // user connect, own names, send and receive.
  auto configuration = folder_.path() / "bus.conf";
  std::ofstream(configuration) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n  <type>system</type>\n"
                                  "  <listen>unix:path=" + (folder_.path() / "socket").string() + "</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                                  "    <allow send_type=\"signal\"/>\n    <allow send_destination=\"*\"/>\n"
                                  "    <allow receive_sender=\"*\"/>\n  </policy>\n</busconfig>\n";
  // --nofork keeps the daemon in the spawned process, so pid_ is the process the destructor
  // signals.
  pid_ = testing_support::spawnToFiles({QZ_DBUS_DAEMON, "--nofork", "--config-file=" + configuration.string()},
                                       folder_.path() / "bus.out", folder_.path() / "bus.err");
  // Polls up to 500 times at 10 ms, about 5 seconds, for the socket file to appear.
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(folder_.path() / "socket")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "dbus-daemon made no socket: " << testing_support::readFile(folder_.path() / "bus.err");
  return false;
}

// The same path as the listen line of the configuration, in D-Bus address form.
std::string PrivateBus::address() const { return "unix:path=" + (folder_.path() / "socket").string(); }

}  // namespace bridge_test
