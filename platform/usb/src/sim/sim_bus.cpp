// The client side of the simulated USB bus.
#include "sim/sim_bus.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include "base/folders.h"
#include "read_limit_cap.h"
#include "test_open_handle.h"
#include "usb/pipe_path.h"
#include "usb/sim_protocol.h"
#include "base/unique_fd.h"

namespace platform::usb {

namespace {

// Tests of whole programs on the simulated bus may cap every read's wait.
constexpr const char* kReadLimitCapVariable = "QZ3317VT_SIM_READ_LIMIT_MS";

using sim::Message;
using sim::MessageType;
using sim::ReceiveStatus;

// The printer answers List and Open at once from its poll loop; this only
// bounds the wait when it is stopped.
constexpr std::chrono::milliseconds kControlLimit{10000};
// Used only by cancel, while it waits for the printer's confirmation.
constexpr std::chrono::milliseconds kNoLimit{-1};

// A connection to the printer of the current root; invalid when none serves.
base::UniqueFd connectToPrinter() {
  // sun_path must also hold the terminating NUL. That is why a path of exactly its size is
  // refused, and why memcpy copies size() + 1 bytes.
  auto path = sim::busSocketPath(base::rootFolder()).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // SOCK_SEQPACKET keeps record boundaries. SOCK_CLOEXEC keeps the socket out of programs started
  // by exec.
  base::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return {};
  // Every failure gives an invalid fd, which listDevices reads as "no printer serves" and open
  // reads as failure.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return {};
  }
  return fd;
}

// Sends `request` and waits for one reply of type `expected`.
std::optional<Message> exchange(int fd, const Message& request, MessageType expected,
                                std::chrono::milliseconds limit) {
  // There is no retry. A failed send, a timeout, a closed peer or a reply of another type all give
  // nullopt.
  if (!sim::sendMessage(fd, request)) return std::nullopt;
  Message reply;
  if (sim::receiveMessage(fd, limit, reply) != ReceiveStatus::Received) return std::nullopt;
  if (reply.type != expected) return std::nullopt;
  return reply;
}

// Owns the connection opened for one pipe. Writes work only on a write pipe and reads only on a
// read pipe. Once fd_ is reset, every later call fails.
class SimPipeHandle : public Handle {
 public:
  SimPipeHandle(base::UniqueFd fd, PipeKind kind) : fd_(std::move(fd)), kind_(kind) {}

  WriteResult write(std::span<const std::uint8_t> data, std::chrono::milliseconds limit) override {
    if (kind_ != PipeKind::WritePipe || !fd_.valid()) return {};
    // One write sends at most kMaxWritePayload bytes. The caller learns the accepted count and
    // must send the rest itself.
    std::size_t offered = std::min(data.size(), sim::kMaxWritePayload);
    Message request{MessageType::Write, 0, 0, {}};
    request.payload.assign(reinterpret_cast<const char*>(data.data()), offered);
    if (!sim::sendMessage(fd_.get(), request)) {
      fd_.reset();
      return {};
    }
    Message reply;
    auto received = sim::receiveMessage(fd_.get(), limit, reply);
    if (received != ReceiveStatus::Received || reply.type != MessageType::WriteReply) {
      // A write the printer never answered cannot be matched with a later
      // reply: the handle writes no more.
      fd_.reset();
      // The last flag is set only when the wait for the reply ran out, not when the peer closed or
      // answered with the wrong type.
      return {false, 0, received == ReceiveStatus::TimedOut};
    }
    // reply.a is the count the printer took. It is clamped to offered, so a reply cannot claim
    // more bytes than were sent.
    return {true, std::min<std::size_t>(reply.a, offered)};
  }

  ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) override {
    if (kind_ != PipeKind::ReadPipe || !fd_.valid()) return {ReadStatus::InvalidHandle, 0};
    // Each read gets a new serial, so replies to an earlier read that was cancelled late can be
    // told apart and skipped.
    std::uint32_t serial = ++serial_;
    // The Read message carries the wanted length in 32 bits, so larger buffers ask for UINT32_MAX.
    auto wanted = static_cast<std::uint32_t>(std::min<std::size_t>(buffer.size(), UINT32_MAX));
    if (!sim::sendMessage(fd_.get(), {MessageType::Read, serial, wanted, {}})) {
      fd_.reset();
      return {ReadStatus::InvalidHandle, 0};
    }
    // The environment variable may shorten the limit. The max with zero turns a negative result
    // into an immediate deadline.
    auto deadline = std::chrono::steady_clock::now() + std::max(cappedReadLimit(limit, kReadLimitCapVariable), limit.zero());
    while (true) {
      // Rounding up keeps a sub-millisecond remainder from becoming a zero wait. The max at the
      // receive turns a passed deadline into zero rather than a negative wait.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                              std::chrono::steady_clock::now());
      Message reply;
      switch (sim::receiveMessage(fd_.get(), std::max(left, left.zero()), reply)) {
        case ReceiveStatus::Closed:
          fd_.reset();
          return {ReadStatus::Failed, 0};
        case ReceiveStatus::TimedOut:
          // Cancelling with this serial keeps the late reply from being taken by the next read.
          // The handle stays usable if the cancel is confirmed.
          cancel(serial);
          return {ReadStatus::TimedOut, 0};
        case ReceiveStatus::Received:
          break;
      }
      // Replies of another type, or for another serial, are dropped, and the loop waits again with
      // the time that is left.
      if (reply.type != MessageType::ReadReply || reply.a != serial) continue;
      // Payload bytes beyond the buffer's size are dropped.
      std::size_t received = std::min(reply.payload.size(), buffer.size());
      std::memcpy(buffer.data(), reply.payload.data(), received);
      return {ReadStatus::Completed, received};
    }
  }

 private:
  // Cancels the pending read and waits for the printer to confirm it; a
  // reply that crossed the cancel on the way is dropped.
  void cancel(std::uint32_t serial) {
    // A failed send or receive here kills the handle, because the pending read can no longer be
    // matched with its replies.
    if (!sim::sendMessage(fd_.get(), {MessageType::Cancel, serial, 0, {}})) {
      fd_.reset();
      return;
    }
    while (true) {
      Message reply;
      if (sim::receiveMessage(fd_.get(), kNoLimit, reply) != ReceiveStatus::Received) {
        fd_.reset();
        return;
      }
      // Any ReadReply that crossed the cancel, or any other message, is discarded until the
      // matching CancelReply arrives.
      if (reply.type == MessageType::CancelReply && reply.a == serial) return;
    }
  }

  base::UniqueFd fd_;
  PipeKind kind_;
  // The first read uses serial 1. Unsigned arithmetic wraps back to 0 after 2^32 reads.
  std::uint32_t serial_ = 0;
};

// Each listDevices or open call makes a fresh connection. A listing drops its connection on
// return, while an open of a pipe hands its connection to the handle.
class SimBus : public Bus {
 public:
  std::optional<std::vector<DeviceEntry>> listDevices(InterfaceClass cls) override {
    base::UniqueFd fd = connectToPrinter();
    // No printer serving is an empty list, not a failure. Only a failed exchange gives nullopt.
    if (!fd.valid()) return std::vector<DeviceEntry>{};
    Message request{MessageType::List, static_cast<std::uint32_t>(cls), 0, {}};
    auto reply = exchange(fd.get(), request, MessageType::ListReply, kControlLimit);
    if (!reply) return std::nullopt;
    return sim::decodeEntries(reply->payload);
  }

  std::unique_ptr<Handle> open(std::string_view path, Access access) override {
    PipeName name = parsePipeName(path);
    // Access is checked before connecting, so a read open of a write pipe never reaches the
    // printer.
    if (!accessFitsPipe(name.kind, access)) return nullptr;
    base::UniqueFd fd = connectToPrinter();
    if (!fd.valid()) return nullptr;
    Message request{MessageType::Open, static_cast<std::uint32_t>(access), 0, std::string(path)};
    auto reply = exchange(fd.get(), request, MessageType::OpenReply, kControlLimit);
    // The printer reports success as a == 1; any other value refuses the open.
    if (!reply || reply->a != 1) return nullptr;
    // For a bare device path, the connection is dropped on return, and the handle carries no pipe.
    if (name.kind == PipeKind::Interface) return std::make_unique<TestOpenHandle>();
    return std::make_unique<SimPipeHandle>(std::move(fd), name.kind);
  }
};

}  // namespace

std::unique_ptr<Bus> makeSimBus() { return std::make_unique<SimBus>(); }

}  // namespace platform::usb
