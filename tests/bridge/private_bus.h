// A private D-Bus daemon for one test, playing the system bus: its own
// configuration and socket in a temporary folder, open to every user of
// the machine, so cupsd's notifier and the bridge meet on it without the
// machine's own bus. A missing dbus-daemon fails the test.
#pragma once

#include <string>

#include "tests/support/temp_root.h"

namespace bridge_test {

class PrivateBus {
 public:
  PrivateBus() = default;
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Starts the daemon and waits until its socket is there.
  bool start();
  // For DBUS_SYSTEM_BUS_ADDRESS.
  std::string address() const;

 private:
  testing_support::TempFolder folder_;
  int pid_ = -1;
};

}  // namespace bridge_test
