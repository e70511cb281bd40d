// A scripted printer for the setup tool's tests, on both of its paths: the
// tests' USB bus (tests/support/fake_usb_bus.h) with the printer's imaging
// interface, and a connector that reaches its TCP port. Each command is
// answered with the replies scripted for it; what was written, framed,
// attempted and waited for is recorded.
//
// USB: the bytes written through one open write pipe are one command, taken
// when the pipe closes; its replies wait in one queue, and each read takes
// one of them. A read with none waiting times out, as the device would
// after the limit. Network: each connection carries one command (its frame
// less "NET."); its replies are one stream, and a receive with nothing left
// times out, or sees the connection closed when `closeAfterReply`.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/connector.h"
#include "tests/support/fake_usb_bus.h"
#include "usb/bus.h"

namespace netsetup_test {

// The printer's hardware identifier and device path on the tests' bus.
inline constexpr const char* kPrinterId = testing_support::FakeUsbBus::kPrinterId;
inline constexpr const char* kImagingPath = testing_support::FakeUsbBus::kDevicePath;

using Octets = std::array<std::uint8_t, 4>;

// "IPadd:" and the twelve octets.
inline std::string addressReply(const Octets& ip, const Octets& mask, const Octets& gateway) {
  std::string reply = "IPadd:";
  for (const Octets* address : {&ip, &mask, &gateway}) reply.append(address->begin(), address->end());
  return reply;
}

class FakeSetupPrinter final : public testing_support::FakeUsbBus, public platform::net::Connector {
 public:
  using Endpoint = platform::net::Endpoint;

  FakeSetupPrinter() {
    onlyClass = platform::usb::InterfaceClass::Imaging;
    onCommand = [this](const std::string& command) {
      usbCommands.push_back(command);
      carryOut(command);
      for (auto& answer : repliesTo(command)) reply(answer);
    };
    answers["CheckIP;"] = {addressReply({192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1})};
    // A C string, as the printer sends it.
    answers["CheckMAC;"] = {std::string("MACadd:00:1B:A9:33:17:01\0", 25)};
  }

  // The USB side (the rest is the bus's): without `onUsb` the bus lists
  // no device and opens nothing.
  bool onUsb = true;

  // The network side: where the printer listens; nothing: nowhere.
  std::optional<Endpoint> listening = Endpoint{{0xC0A80114}, 9100};  // 192.168.1.20:9100
  int failingSends = 0;  // the first sends fail
  bool noSocket = false;  // no socket can be made
  bool closeAfterReply = false;

  // A set command changes what "CheckIP;" answers; with `movesWithSetIp`
  // the TCP port follows the new address.
  bool appliesSetIp = true;
  bool movesWithSetIp = false;

  // The replies of each command, by its bytes.
  std::map<std::string, std::vector<std::string>> answers;

  // What happened.
  std::vector<std::string> usbCommands;     // what each write pipe carried
  std::vector<Endpoint> attempts;           // every connection attempt
  std::vector<platform::net::TcpLimits> limits;  // of each connection made
  std::vector<std::string> frames;          // what each connection carried
  int openConnections = 0;

  std::optional<std::vector<platform::usb::DeviceEntry>> listDevices(
      platform::usb::InterfaceClass cls) override {
    if (!onUsb) return std::vector<platform::usb::DeviceEntry>{};
    return FakeUsbBus::listDevices(cls);
  }

  std::unique_ptr<platform::usb::Handle> open(std::string_view path,
                                              platform::usb::Access access) override {
    if (onUsb) return FakeUsbBus::open(path, access);
    opened.emplace_back(path);
    return nullptr;
  }

  platform::net::ConnectResult connect(const Endpoint& peer,
                                       const platform::net::TcpLimits& tcpLimits) override {
    if (noSocket) return {platform::net::NetStatus::NoSocket, nullptr};
    attempts.push_back(peer);
    if (!listening || peer != *listening) return {platform::net::NetStatus::Refused, nullptr};
    limits.push_back(tcpLimits);
    return {platform::net::NetStatus::Ok, std::make_unique<Socket>(*this)};
  }

  // The commands on both paths, with "NET." taken off the frames.
  std::vector<std::string> networkCommands() const {
    std::vector<std::string> commands;
    for (const auto& frame : frames) commands.push_back(frame.substr(4));
    return commands;
  }

 private:
  void carryOut(const std::string& command) {
    if (!appliesSetIp || command.size() != 19 || !command.starts_with("SetIP=")) return;
    answers["CheckIP;"] = {"IPadd:" + command.substr(6, 12)};
    if (!movesWithSetIp || !listening) return;
    Octets ip{};
    std::copy_n(command.begin() + 6, 4, ip.begin());
    listening->address = platform::net::Ipv4Address::fromOctets(ip);
  }

  std::vector<std::string> repliesTo(const std::string& command) const {
    auto it = answers.find(command);
    return it == answers.end() ? std::vector<std::string>{} : it->second;
  }

  class Socket final : public platform::net::Connection {
   public:
    explicit Socket(FakeSetupPrinter& printer) : printer_(printer) { ++printer_.openConnections; }
    ~Socket() override { --printer_.openConnections; }
    platform::net::TransferResult send(std::span<const std::uint8_t> data) override {
      if (printer_.failingSends > 0) {
        --printer_.failingSends;
        return {platform::net::NetStatus::Closed, 0};
      }
      std::string frame(reinterpret_cast<const char*>(data.data()), data.size());
      printer_.frames.push_back(frame);
      if (frame.starts_with("NET.")) {
        for (auto& reply : printer_.repliesTo(frame.substr(4))) inbox_ += reply;
        printer_.carryOut(frame.substr(4));
      }
      return {platform::net::NetStatus::Ok, data.size()};
    }
    platform::net::TransferResult receive(std::span<std::uint8_t> buffer,
                                          std::chrono::milliseconds) override {
      if (inbox_.empty()) {
        return {printer_.closeAfterReply && replied_ ? platform::net::NetStatus::Closed
                                                     : platform::net::NetStatus::TimedOut,
                0};
      }
      auto n = std::min(inbox_.size(), buffer.size());
      std::copy_n(inbox_.begin(), n, buffer.begin());
      inbox_.erase(0, n);
      replied_ = true;
      return {platform::net::NetStatus::Ok, n};
    }

   private:
    FakeSetupPrinter& printer_;
    std::string inbox_;
    bool replied_ = false;
  };
};

}  // namespace netsetup_test
