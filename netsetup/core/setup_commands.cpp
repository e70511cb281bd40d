// Building the setup commands and reading their replies.
#include "netsetup/core/setup_commands.h"

#include <algorithm>
#include <cstdio>

namespace netsetup {

namespace {

// The tags are compared byte for byte against the start of a reply; kAddressTag is 6 bytes, so the
// three addresses begin at byte 6, and kMacTag is 7, so the MAC text begins at byte 7.
constexpr std::string_view kAddressTag = "IPadd:";
constexpr std::string_view kMacTag = "MACadd:";

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

bool beginsWith(const ReplyBuffer& reply, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), reply.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Whether the received bytes agree with `tag` as far as both go.
bool mayBegin(std::span<const std::uint8_t> received, std::string_view tag) {
  // Only the shorter of the two is compared, so an empty span or a lone "I" may still begin
  // "IPadd:", while "IX" may not.
  std::size_t n = std::min(received.size(), tag.size());
  return std::equal(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(n), received.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool commandIs(std::span<const std::uint8_t> command, std::string_view text) {
  return command.size() == text.size() && mayBegin(command, text);
}

// parseAddressReply's largest offset is 14, so at most bytes 14 to 17 are read, well inside the
// 260.
Octets octetsAt(const ReplyBuffer& reply, std::size_t offset) {
  return {reply[offset], reply[offset + 1], reply[offset + 2], reply[offset + 3]};
}

}  // namespace

Bytes checkIpCommand() { return bytesOf("CheckIP;"); }

Bytes checkMacCommand() { return bytesOf("CheckMAC;"); }

// The 6 prefix bytes, 12 raw octets and ";" make 19 bytes; an octet equal to ";" or 0 goes in
// unchanged.
Bytes setIpCommand(const Octets& ip, const Octets& mask, const Octets& gateway) {
  Bytes command = bytesOf("SetIP=");
  for (const Octets* address : {&ip, &mask, &gateway}) {
    command.insert(command.end(), address->begin(), address->end());
  }
  command.push_back(';');
  return command;
}

std::optional<Bytes> networkFrame(std::span<const std::uint8_t> command) {
  // A frame holds at most 4 + 256 = 260 bytes; SendCommand checks the same limit first, so
  // sendNetwork can use the frame without testing it.
  if (command.size() > kMaxCommandSize) return std::nullopt;
  Bytes frame = bytesOf(kNetworkPrefix);
  frame.insert(frame.end(), command.begin(), command.end());
  return frame;
}

ReplyKind replyKindOf(std::span<const std::uint8_t> command) {
  if (commandIs(command, "CheckIP;")) return ReplyKind::Address;
  if (commandIs(command, "CheckMAC;")) return ReplyKind::Mac;
  return ReplyKind::Other;
}

bool replyWhole(ReplyKind kind, std::span<const std::uint8_t> received) {
  if (received.empty()) return false;
  switch (kind) {
    case ReplyKind::Address:
      // For example "IPa" may still become "IPadd:", so reading goes on until 18 bytes have come;
      // "OK" cannot, so it is whole at once.
      return !mayBegin(received, kAddressTag) || received.size() >= kAddressReplySize;
    case ReplyKind::Mac:
      return !mayBegin(received, kMacTag) || received.size() >= kReplyBufferSize ||
             std::find(received.begin(), received.end(), std::uint8_t{0}) != received.end();
    case ReplyKind::Other:
      return true;
  }
  return true;
}

bool shortAddressReply(std::span<const std::uint8_t> received) {
  return received.size() >= kAddressTag.size() && received.size() < kAddressReplySize &&
         mayBegin(received, kAddressTag);
}

bool isAddressReply(const ReplyBuffer& reply) { return beginsWith(reply, kAddressTag); }

bool isMacReply(const ReplyBuffer& reply) { return beginsWith(reply, kMacTag); }

AddressReply parseAddressReply(const ReplyBuffer& reply) {
  constexpr std::size_t kFirst = kAddressTag.size();
  return {octetsAt(reply, kFirst), octetsAt(reply, kFirst + 4), octetsAt(reply, kFirst + 8)};
}

std::string macText(const ReplyBuffer& reply) {
  auto begin = reply.begin() + static_cast<std::ptrdiff_t>(kMacTag.size());
  // With no zero byte the text runs to the buffer's end, at most 253 characters.
  auto end = std::find(begin, reply.end(), std::uint8_t{0});
  return std::string(begin, end);
}

std::string dotted(const Octets& octets) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
  return text;
}

}  // namespace netsetup
