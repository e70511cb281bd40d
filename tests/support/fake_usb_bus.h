// The scripted USB bus of the tests: one printer on the bus (its device list
// can be replaced), a queue of replies for the read pipe, and a record of
// everything opened, written and waited for.
//
// Every read takes the next scripted reply; a read with none waiting times
// out, as the device would after the limit. A test that plays a printer
// answering commands sets `onCommand`: it gets the bytes one write pipe
// carried when that pipe closes, and may queue replies.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb/bus.h"
#include "usb/pipe_path.h"

namespace testing_support {

struct ScriptedRead {
  std::string bytes;  // copied into the buffer, cut to its size
  platform::usb::ReadStatus status = platform::usb::ReadStatus::Completed;
};

class FakeUsbBus : public platform::usb::Bus {
 public:
  static constexpr const char* kPrinterId = "USB\\VID_7A3C&PID_5B21&REV_0100";
  static constexpr const char* kDevicePath = "\\\\?\\usb#printer0";

  // The devices of every interface class, or of `onlyClass` alone.
  std::optional<std::vector<platform::usb::DeviceEntry>> devices =
      std::vector<platform::usb::DeviceEntry>{{{kPrinterId}, std::string(kDevicePath)}};
  std::optional<platform::usb::InterfaceClass> onlyClass;
  bool opensFail = false;                  // every open fails (device gone)
  std::optional<int> opensLeft;            // opens that succeed before opensFail
  std::size_t writeChunk = std::numeric_limits<std::size_t>::max();  // bytes taken per call
  int failingWriteCalls = 0;               // the first write calls fail
  bool stalled = false;                    // writes take nothing and run out of time
  std::deque<ScriptedRead> reads;          // an empty queue times out
  std::function<void(const std::string&)> onCommand;  // what a write pipe carried

  std::vector<std::string> opened;         // every path opened, in order
  std::vector<std::string> written;        // the bytes of each write call
  std::vector<std::chrono::milliseconds> readLimits;   // of each read
  std::vector<std::chrono::milliseconds> writeLimits;  // of each write call
  int openHandles = 0;
  int readCalls = 0;

  void reply(std::string bytes) { reads.push_back({std::move(bytes)}); }

  std::optional<std::vector<platform::usb::DeviceEntry>> listDevices(
      platform::usb::InterfaceClass cls) override {
    if (onlyClass && cls != *onlyClass) return std::vector<platform::usb::DeviceEntry>{};
    return devices;
  }

  std::unique_ptr<platform::usb::Handle> open(std::string_view path,
                                              platform::usb::Access) override {
    opened.emplace_back(path);
    if (opensLeft && (*opensLeft)-- <= 0) opensFail = true;
    if (opensFail) return nullptr;
    bool writePipe = platform::usb::parsePipeName(path).kind == platform::usb::PipeKind::WritePipe;
    return std::make_unique<FakeHandle>(*this, writePipe);
  }

 private:
  class FakeHandle final : public platform::usb::Handle {
   public:
    FakeHandle(FakeUsbBus& bus, bool writePipe) : bus_(bus), writePipe_(writePipe) {
      ++bus_.openHandles;
    }
    ~FakeHandle() override {
      --bus_.openHandles;
      if (writePipe_ && !carried_.empty() && bus_.onCommand) bus_.onCommand(carried_);
    }
    platform::usb::WriteResult write(std::span<const std::uint8_t> data,
                                     std::chrono::milliseconds limit) override {
      bus_.writeLimits.push_back(limit);
      if (bus_.stalled) return {false, 0, true};
      auto n = std::min(data.size(), bus_.writeChunk);
      std::string bytes(reinterpret_cast<const char*>(data.data()), n);
      bus_.written.push_back(bytes);
      if (bus_.failingWriteCalls > 0) {
        --bus_.failingWriteCalls;
        return {false, 0};
      }
      carried_ += bytes;
      return {n > 0, n};
    }
    platform::usb::ReadResult read(std::span<std::uint8_t> buffer,
                                   std::chrono::milliseconds limit) override {
      ++bus_.readCalls;
      bus_.readLimits.push_back(limit);
      if (bus_.reads.empty()) return {platform::usb::ReadStatus::TimedOut, 0};
      auto next = bus_.reads.front();
      bus_.reads.pop_front();
      auto n = std::min(next.bytes.size(), buffer.size());
      std::copy_n(next.bytes.begin(), n, buffer.begin());
      return {next.status, n};
    }

   private:
    FakeUsbBus& bus_;
    bool writePipe_;
    std::string carried_;
  };
};

}  // namespace testing_support
