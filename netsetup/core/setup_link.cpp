// The setup link over the USB imaging interface and TCP port 9100.
#include "netsetup/core/setup_link.h"

#include <algorithm>
#include <filesystem>

#include "base/folders.h"
#include "net/ipv4.h"
#include "profile/profile.h"
#include "usb/printer_lookup.h"

namespace netsetup {

namespace {

// The pipe suffixes take two characters of the 260-byte path buffers.
constexpr std::size_t kMaxDevicePath = 257;
constexpr int kWriteCalls = 3;
constexpr int kSendAttempts = 3;

// The peer of a network command; nothing when the text is no address, to
// which no connection can go. 0.0.0.0 names no printer: a connection to it
// would reach this computer's own port 9100.
std::optional<platform::net::Endpoint> printerEndpoint() {
  std::string host = platform::profile::getProfileString(kProfileSection, kLocalIpKey,
                                                         kDefaultPrinterAddress, kLocalIpBuffer);
  if (host.empty()) host = kDefaultPrinterAddress;
  auto address = platform::net::parseInetAddr(host);
  if (!address || address->value == 0) return std::nullopt;
  return platform::net::Endpoint{*address, kPrinterPort};
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds::zero());
}

}  // namespace

CSetupLink::CSetupLink(platform::usb::Bus& bus, platform::net::Connector& connector,
                       LinkLimits limits)
    : bus_(bus), connector_(connector), limits_(limits) {}

bool CSetupLink::FindUsbDevice() {
  using platform::usb::InterfaceClass;
  using platform::usb::PipeKind;
  auto path = platform::usb::findPrinter(bus_, InterfaceClass::Imaging, kMaxDevicePath);
  if (!path) return false;
  if (bus_.open(*path, platform::usb::Access::ReadWrite) == nullptr) return false;
  writePipePath_ = platform::usb::pipePath(*path, InterfaceClass::Imaging, PipeKind::WritePipe);
  readPipePath_ = platform::usb::pipePath(*path, InterfaceClass::Imaging, PipeKind::ReadPipe);
  ready_ = true;
  return true;
}

bool CSetupLink::ConnectTcp() {
  connection_.reset();
  if (!std::filesystem::is_directory(platform::base::windowsFolder())) {
    ready_ = false;
    return false;
  }
  auto peer = printerEndpoint();
  platform::net::ConnectResult result;
  if (peer) result = connector_.connect(*peer, {limits_.network, limits_.network});
  ready_ = result.status == platform::net::NetStatus::Ok && result.connection != nullptr;
  // Without a socket nothing was attempted, and "Connect" keeps its value.
  if (result.status == platform::net::NetStatus::NoSocket) return false;
  platform::profile::writeProfileString(kProfileSection, kConnectKey, ready_ ? "1" : "0");
  if (ready_) connection_ = std::move(result.connection);
  return ready_;
}

void CSetupLink::closeConnection() { connection_.reset(); }

bool CSetupLink::SendCommand(std::span<const std::uint8_t> command) {
  if (command.size() > kMaxCommandSize) return false;
  expected_ = replyKindOf(command);
  return mode_ == LinkMode::Usb ? sendUsb(command) : sendNetwork(command);
}

bool CSetupLink::sendUsb(std::span<const std::uint8_t> command) {
  auto pipe = bus_.open(writePipePath_, platform::usb::Access::Write);
  if (pipe == nullptr) return false;
  auto unsent = command;
  bool lastCallOk = false;
  // A call that fails or takes only part of the bytes is followed by the
  // next while calls remain; all of them together wait at most the limit
  // for a printer that does not take the data.
  auto deadline = Clock::now() + limits_.usbWrite;
  for (int call = 0; call < kWriteCalls && !unsent.empty(); ++call) {
    auto left = leftUntil(deadline);
    if (left == left.zero()) return false;
    auto result = pipe->write(unsent, left);
    lastCallOk = result.ok;
    unsent = unsent.subspan(std::min(result.written, unsent.size()));
  }
  return unsent.empty() && lastCallOk;
}

bool CSetupLink::sendNetwork(std::span<const std::uint8_t> command) {
  auto frame = networkFrame(command);
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    // A failed reconnection has cleared the flag: no further attempt.
    if (!ready_ || !ConnectTcp()) return false;
    if (connection_->send(*frame).status == platform::net::NetStatus::Ok) return true;
    connection_.reset();
  }
  return false;
}

bool CSetupLink::ReadReply(ReplyBuffer& reply) {
  if (!ready_) return false;
  return mode_ == LinkMode::Usb ? readUsb(reply) : readNetwork(reply);
}

bool CSetupLink::readUsb(ReplyBuffer& reply) {
  auto pipe = bus_.open(readPipePath_, platform::usb::Access::Read);
  if (pipe == nullptr) return false;
  auto result = pipe->read(reply, limits_.usbRead);
  if (result.status != platform::usb::ReadStatus::Completed || result.received == 0) return false;
  return !shortAddressReply(std::span(reply).first(std::min(result.received, reply.size())));
}

bool CSetupLink::readNetwork(ReplyBuffer& reply) {
  if (connection_ == nullptr) return false;
  // The reply is whole when its own bytes say so, or when the printer
  // closed the connection after it.
  auto deadline = Clock::now() + limits_.network;
  std::size_t received = 0;
  bool closed = false;
  while (!replyWhole(expected_, std::span(reply).first(received)) && received < reply.size()) {
    auto result = connection_->receive(std::span(reply).subspan(received), leftUntil(deadline));
    if (result.status != platform::net::NetStatus::Ok) {
      closed = result.status == platform::net::NetStatus::Closed;
      break;
    }
    received += std::min(result.bytes, reply.size() - received);
  }
  connection_.reset();
  auto bytes = std::span(reply).first(received);
  if (received == 0 || shortAddressReply(bytes)) return false;
  if (!closed && !replyWhole(expected_, bytes) && received < reply.size()) return false;
  return reply[0] != 0;
}

}  // namespace netsetup
