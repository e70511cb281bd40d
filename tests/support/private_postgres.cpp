// Making, starting and stopping the private PostgreSQL server.
#include "tests/support/private_postgres.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "postgres/connection.h"
#include "tests/support/other_user.h"
#include "tests/support/process.h"

namespace testing_support {

namespace {

// Debian keeps the server's programs per major version.
std::filesystem::path serverBinary(const std::string& name) {
  std::filesystem::path found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
    auto candidate = entry.path() / "bin" / name;
    // Among installed versions, the path that compares greatest wins. If none is found, or
    // /usr/lib/postgresql cannot be read (the error is ignored), the result is an empty path.
    if (std::filesystem::exists(candidate) && (found.empty() || candidate > found)) found = candidate;
  }
  return found;
}

// As root, the server's programs run as `nobody`; as anyone else, as that
// user.
std::vector<std::string> asServerUser(std::vector<std::string> argv) {
  // setpriv switches to nobody/nogroup with no supplementary groups, then runs the program.
  if (::geteuid() != 0) return argv;
  std::vector<std::string> wrapped{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                   "--clear-groups", "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

void handToServerUser(const std::filesystem::path& path) {
  // Only root needs this: initdb, running as nobody, must be able to write into the data folder.
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    ADD_FAILURE() << "cannot give " << path << " to the user nobody";
  }
}

bool processEnded(int pid) {
  int status = 0;
  // WNOHANG makes this a check, not a wait. A child that has ended is reaped by it.
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // Port 0, left by the zero initialisation, lets the kernel pick a free port. getsockname then
  // reads the one it chose.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no free loopback port";
  }
  ::close(fd);
  // The socket is closed before returning, so the server can bind the port.
  return ntohs(address.sin_port);
}

PrivatePostgres::PrivatePostgres() { initCluster(); }

PrivatePostgres::~PrivatePostgres() { stop(); }

void PrivatePostgres::initCluster() {
  auto initdb = serverBinary("initdb");
  // ASSERT_FALSE returns only from initCluster; the object is still constructed.
  ASSERT_FALSE(initdb.empty()) << "initdb not found under /usr/lib/postgresql (Debian's postgresql)";
  openFoldersUpTo(folder_.path(), folder_.path());
  std::filesystem::create_directory(folder_ / "data");
  handToServerUser(folder_ / "data");
  // -A trust admits local connections without a password during setup, and -N skips syncing the
  // new files to disk.
  auto run = runProgram(asServerUser(
      {initdb.string(), "-D", (folder_ / "data").string(), "-U", "postgres", "-A", "trust",
       "-E", "UTF8", "--locale=C.UTF-8", "-N"}));
  ASSERT_EQ(run.exitCode, 0) << "initdb failed: " << run.err;
  // The superuser without a password, everyone else with one.
  writeFile(folder_ / "data/pg_hba.conf",
                             "host all postgres 127.0.0.1/32 trust\n"
                             "host all all 127.0.0.1/32 scram-sha-256\n");
  // The port is chosen once, so a restart after stop() reuses it and settings() stays valid.
  port_ = freeLoopbackPort();
}

bool PrivatePostgres::start() {
  // Calling start on a running server does nothing.
  if (running()) return true;
  auto postgres = serverBinary("postgres");
  if (postgres.empty()) {
    ADD_FAILURE() << "postgres not found under /usr/lib/postgresql (Debian's postgresql)";
    return false;
  }
  // Durability does not matter for a server that lives as long as a test
  // program, and fsync would only make the tests slow.
  pid_ = spawnToFiles(
      asServerUser({postgres.string(), "-D", (folder_ / "data").string(), "-p",
                    std::to_string(port_), "-c", "listen_addresses=127.0.0.1", "-c",
                    "unix_socket_directories=", "-c", "fsync=off", "-c",
                    "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
                    "max_connections=120"}),
      folder_ / "server.out", folder_ / "server.log");
  // Gives the server a minute to take connections, trying every 50 ms.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // A server that has exited is reaped here and reported with its log, without waiting out the
    // minute.
    if (processEnded(pid_)) {
      pid_ = -1;
      ADD_FAILURE() << "postgres ended at start: " << readFile(folder_ / "server.log");
      return false;
    }
    try {
      // A connection that opens shows the server is ready. It goes out of scope and closes at
      // once.
      platform::postgres::PgConnection probe(settings(), 2);
      return true;
    } catch (const platform::postgres::PgException&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ADD_FAILURE() << "postgres did not take connections within 60 s: "
                << readFile(folder_ / "server.log");
  stop();
  return false;
}

void PrivatePostgres::stop() {
  if (!running()) return;
  ::kill(pid_, SIGINT);  // fast shutdown: ends the sessions, then the server
  waitExit(pid_);
  // running() tests pid_, so a second stop, such as the one in the destructor, does nothing.
  pid_ = -1;
}

std::string PrivatePostgres::settings(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=postgres dbname=" + database;
}

std::string PrivatePostgres::freshDatabase() {
  // Names go usage1, usage2, … per server object, so each call asks for a name no earlier call
  // used.
  std::string name = "usage" + std::to_string(++databases_);
  platform::postgres::PgConnection admin(settings());
  // The role belongs to the whole cluster and this runs once per database, so the DO block creates
  // it only when it is missing.
  admin.execute("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN "
                "CREATE ROLE clerk LOGIN PASSWORD '" + std::string(kClerkPassword) +
                "'; END IF; END $$");
  admin.execute("CREATE DATABASE " + name + " OWNER clerk");
  return name;
}

namespace {

// Stops the shared server when the test program ends.
class SharedPostgresEnvironment : public ::testing::Environment {
 public:
  PrivatePostgres* server() {
    // Made and started at the first call. A server that fails to start is dropped, so each later
    // call tries again and returns nullptr while it keeps failing.
    if (!server_) {
      server_ = std::make_unique<PrivatePostgres>();
      if (!server_->start()) server_.reset();
    }
    return server_.get();
  }
  // gtest calls TearDown after all tests; destroying the server stops it.
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<PrivatePostgres> server_;
};

SharedPostgresEnvironment* environment() {
  // The function-local static registers the environment only once; gtest takes ownership of it.
  static auto* registered = static_cast<SharedPostgresEnvironment*>(
      ::testing::AddGlobalTestEnvironment(new SharedPostgresEnvironment));
  return registered;
}

}  // namespace

PrivatePostgres* sharedPostgres() { return environment()->server(); }

}  // namespace testing_support
