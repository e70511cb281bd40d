// TCP peers of a test's own on loopback, for the setup tool's network path:
// a scripted peer that answers each connection with segments of its reply,
// pausing between them, and a silent address whose connection attempts are
// never answered. Both bind a loopback address the test chooses (a random
// one of 127.0.0.0/8 for the printer's fixed port 9100, so tests running
// side by side never meet) and use no other network.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A random address in 127.0.0.0/8 whose `port` is free now, in host order
// (127.0.0.1 and a test failure when none is found).
std::uint32_t freeLoopbackAddress(std::uint16_t port);
// "127.A.B.C".
std::string dottedAddress(std::uint32_t address);

// One piece of a reply: sent after waiting `pause`, and when `held`, not
// before the test calls ScriptedPeer::release (a printer that takes as
// long as the test wants, within the client's own limit).
struct Segment {
  std::string bytes;
  std::chrono::milliseconds pause{0};
  bool held = false;
};

class ScriptedPeer {
 public:
  // Listens on `address`:`port`; each connection that carries a command
  // takes the next script (none left: the peer stays silent on it); one
  // closed before (a probe) takes none. A connection's script starts
  // once its whole setup command has arrived ("NET." and a command ending
  // in ";", a set command counted to its 23 bytes). After its segments the
  // peer closes the connection when `closeAfter`, else waits for the
  // client to close it.
  ScriptedPeer(std::uint32_t address, std::uint16_t port, std::vector<std::vector<Segment>> scripts,
               bool closeAfter = false);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  // The command of each connection that carried one, in order.
  std::vector<std::string> received() const;
  // Lets the next held segment go out.
  void release();

 private:
  void serve();
  void serveOne(int fd);

  int listener_ = -1;
  int wake_[2] = {-1, -1};  // written to by the destructor to stop the thread
  int release_[2] = {-1, -1};  // one byte per held segment let go
  bool closeAfter_;
  std::deque<std::vector<Segment>> scripts_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// A listener on `address`:`port` whose queue of connections is full: a
// further connection attempt is never answered, as with a printer that
// is switched off.
class SilentPeer {
 public:
  SilentPeer(std::uint32_t address, std::uint16_t port);
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

}  // namespace testing_support
