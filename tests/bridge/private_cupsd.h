// A private CUPS server for one test: its own configuration, spool and
// backends in a temporary folder, listening on 127.0.0.1 on a free port,
// never touching the system's print server. Queues are raw queues on the
// test backend (test_backend.sh), installed as the "usb" and "socket"
// schemes, so a queue's device URI decides its kind. Jobs go in with
// "lp -o raw". A missing cupsd or client fails the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_root.h"

namespace bridge_test {

class PrivateCupsd {
 public:
  PrivateCupsd();
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Before start(): the queue operations need the administrator, as with
  // the stock policy (an ordinary user's password prompt case).
  void limitQueueOperationsToTheAdministrator();

  // Installs `program` as the backend of `scheme` (owner-only rights, so a
  // cupsd run as root runs it as root), before or after start; lpinfo then
  // lists its devices.
  void addBackend(const std::string& scheme, const std::filesystem::path& program);
  // Links CUPS's notifier of `scheme` ("dbus") into the server's notifier
  // folder, so that it takes push subscriptions of that scheme; before start.
  void addNotifier(const std::string& scheme);
  // Installs the printer's driver before start(): the filter `filter` and
  // Debian's own filters into the server's filter folder, and `ppd` as
  // model "qz3317vt/<name>" of a data folder of its own, so lpinfo -m lists
  // it and lpadmin -m takes it.
  void addDriver(const std::filesystem::path& filter, const std::filesystem::path& ppd);
  // Sets a variable in the environment of the server's filters and
  // backends ("SetEnv"); before start.
  void setEnv(const std::string& name, const std::string& value);

  // Starts the server and waits until it accepts connections.
  bool start();
  // SIGTERM and wait (the server takes about 2 s to stop).
  void stop();
  bool running() const { return pid_ > 0; }

  // "127.0.0.1:PORT", for --server and the clients' -h.
  std::string server() const;

  // Adds raw queue `name` whose backend plays `scenario` (the lines of
  // test_backend.sh): scheme "usb" or "socket". Returns the scenario file.
  std::filesystem::path addQueue(const std::string& name, const std::string& scheme,
                                 const std::string& scenario);
  void deleteQueue(const std::string& name);
  // Prints a small raw document; the job number, 0 when lp failed.
  int print(const std::string& queue, const std::string& title, int copies);
  // Makes `path` exist, for a scenario's "wait" line.
  void release(const std::filesystem::path& path) const;

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  // cupsd.conf: open to everyone, with `limits` (<Limit> blocks) before "All".
  void writeConfiguration(const std::string& limits);
  testing_support::TempFolder folder_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace bridge_test
