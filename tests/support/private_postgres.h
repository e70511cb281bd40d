// A private PostgreSQL server for the tests of the central store: a
// cluster made by initdb in a temporary folder, listening only on
// 127.0.0.1 on a free port, run as an unprivileged user (PostgreSQL
// refuses root, and CI runs as root: then as `nobody`), stopped by its pid.
// The superuser "postgres" logs in without a password; the role "clerk"
// needs its password, for the tests of ~/.pgpass. A missing server binary
// fails the test.
//
// One server serves a whole test program: sharedPostgres() starts it at
// its first use and an environment stops it at the end. Each test takes a
// database of its own (freshDatabase).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_root.h"

namespace testing_support {

class PrivatePostgres {
 public:
  static constexpr const char* kClerkPassword = "clerk-secret";

  PrivatePostgres();
  ~PrivatePostgres();
  PrivatePostgres(const PrivatePostgres&) = delete;
  PrivatePostgres& operator=(const PrivatePostgres&) = delete;

  // Starts the server (again, after stop()) and waits until it takes
  // connections; false, with the reason added as a failure, when it cannot.
  bool start();
  // Fast shutdown by pid; waits for the server to end.
  void stop();
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }

  // Key-value settings for `database` as the superuser.
  std::string settings(const std::string& database = "postgres") const;
  // A new, empty database owned by the clerk; its name.
  std::string freshDatabase();

 private:
  void initCluster();
  TempFolder folder_;
  int port_ = 0;
  int pid_ = -1;
  int databases_ = 0;
};

// The server of this test program, started at its first use; nullptr, with
// the reason added as a failure, when it cannot start.
PrivatePostgres* sharedPostgres();

// A loopback port nobody listens on.
int freeLoopbackPort();

}  // namespace testing_support
