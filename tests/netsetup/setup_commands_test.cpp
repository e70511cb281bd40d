// The three setup commands byte for byte, as they reach the USB pipe and
// the TCP connection, and the parses of the address and MAC replies.
#include <gtest/gtest.h>

#include "netsetup/core/setup_commands.h"
#include "netsetup/core/setup_link.h"
#include "setup_fixture.h"
#include "tests/support/bytes.h"

namespace netsetup_test {
namespace {

using netsetup::ReplyBuffer;

using testing_support::textOf;

// Copies at most the buffer's size and leaves the rest zero, so a longer text is cut and a shorter
// one is followed by zero bytes; the 300-character MAC case relies on the cut.
ReplyBuffer bufferOf(const std::string& bytes) {
  ReplyBuffer buffer{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
  return buffer;
}

// 192.168.1.160, 255.255.255.0 and 59.0.59.1: an octet ";" and a zero
// octet inside the counted command.
netsetup::Bytes awkwardSetIp() {
  return netsetup::setIpCommand({192, 168, 1, 160}, {255, 255, 255, 0}, {59, 0, 59, 1});
}
// The explicit length 19 keeps the zero bytes, at which the const char* constructor would stop.
// Six bytes of SetIP=, twelve octets and the closing ; make 19.
const std::string kAwkwardSetIp("SetIP=\xC0\xA8\x01\xA0\xFF\xFF\xFF\x00;\x00;\x01;", 19);

TEST(SetupCommands, HaveTheirBytesAndLengths) {
  EXPECT_EQ(textOf(netsetup::checkIpCommand()), "CheckIP;");
  EXPECT_EQ(textOf(netsetup::checkMacCommand()), "CheckMAC;");
  EXPECT_EQ(textOf(awkwardSetIp()), kAwkwardSetIp);
  EXPECT_EQ(awkwardSetIp().size(), 19u);
}

// networkFrame puts the four bytes NET. before the command, so the 19-byte command gives 23. 256
// command bytes are still framed; 257 give no frame.
TEST(SetupCommands, NetworkFrameHasTheNetPrefixAndAtMost256CommandBytes) {
  EXPECT_EQ(textOf(*netsetup::networkFrame(netsetup::checkIpCommand())), "NET.CheckIP;");
  EXPECT_EQ(netsetup::networkFrame(awkwardSetIp())->size(), 23u);
  EXPECT_TRUE(netsetup::networkFrame(netsetup::Bytes(256, 'A')).has_value());
  EXPECT_FALSE(netsetup::networkFrame(netsetup::Bytes(257, 'A')).has_value());
}

// In network mode, ConnectTcp makes the probe connection and closeConnection drops it, so each
// command then goes on a connection of its own.
class CommandFraming : public SetupFixture {
 protected:
  // Sends the three commands through a link in `mode`.
  void sendAll(netsetup::LinkMode mode) {
    netsetup::CSetupLink link;
    if (mode == netsetup::LinkMode::Usb) {
      ASSERT_TRUE(link.FindUsbDevice());
    } else {
      ASSERT_TRUE(link.ConnectTcp());
      link.closeConnection();
    }
    link.setMode(mode);
    for (const auto& command :
         {netsetup::checkIpCommand(), netsetup::checkMacCommand(), awkwardSetIp()}) {
      EXPECT_TRUE(link.SendCommand(command));
    }
  }
};

TEST_F(CommandFraming, UsbCarriesTheCommandsAsTheyAre) {
  sendAll(netsetup::LinkMode::Usb);
  EXPECT_EQ(printer.usbCommands,
            (std::vector<std::string>{"CheckIP;", "CheckMAC;", kAwkwardSetIp}));
  EXPECT_TRUE(printer.frames.empty());
}

TEST_F(CommandFraming, NetworkPutsNetBeforeEachCommandOnAConnectionOfItsOwn) {
  setLocalIp("192.168.1.20");
  sendAll(netsetup::LinkMode::Network);
  EXPECT_EQ(printer.frames,
            (std::vector<std::string>{"NET.CheckIP;", "NET.CheckMAC;", "NET." + kAwkwardSetIp}));
  // The probe and one connection per command.
  EXPECT_EQ(printer.attempts.size(), 4u);
  EXPECT_TRUE(printer.usbCommands.empty());
}

// addressReply gives the six tag bytes and twelve octets; the text appended after them must not
// disturb the parse.
TEST(AddressReply, TakesTheThreeAddressesFromBytes6To17) {
  auto reply = bufferOf(addressReply({192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1}) +
                        "ignored");
  ASSERT_TRUE(netsetup::isAddressReply(reply));
  auto addresses = netsetup::parseAddressReply(reply);
  EXPECT_EQ(netsetup::dotted(addresses.ip), "192.168.1.20");
  // The zero octet of the mask is an octet like any other.
  EXPECT_EQ(netsetup::dotted(addresses.mask), "255.255.255.0");
  EXPECT_EQ(netsetup::dotted(addresses.gateway), "192.168.1.1");
}

// isAddressReply needs all six tag bytes exactly. A lower-case tag fails, and so does a five-byte
// tag whose sixth byte is then zero. An empty buffer and the MAC tag fail too.
TEST(AddressReply, TagIsCaseSensitiveAndWholeSixBytes) {
  EXPECT_FALSE(netsetup::isAddressReply(bufferOf("ipadd:\x01\x02\x03\x04")));
  EXPECT_FALSE(netsetup::isAddressReply(bufferOf("IPadd")));
  EXPECT_FALSE(netsetup::isAddressReply(bufferOf("")));
  EXPECT_FALSE(netsetup::isAddressReply(bufferOf("MACadd:00")));
}

// The text runs from after the seven-byte MACadd: tag to the first zero byte, so the junk after
// that zero is dropped. The tag without its colon is no MAC reply.
TEST(MacReply, TextRunsToTheFirstZeroByte) {
  auto reply = bufferOf(std::string("MACadd:00:1B:A9:33:17:01\0junk", 30));
  ASSERT_TRUE(netsetup::isMacReply(reply));
  EXPECT_EQ(netsetup::macText(reply), "00:1B:A9:33:17:01");
  EXPECT_FALSE(netsetup::isMacReply(bufferOf("MACadd")));
}

// bufferOf cuts the 307 bytes to the 260 of the buffer, leaving 260 - 7 = 253 F characters and no
// zero. macText stops at the buffer's end.
TEST(MacReply, A260ByteReplyWithoutZeroEndsAtTheBufferEnd) {
  auto reply = bufferOf("MACadd:" + std::string(300, 'F'));
  EXPECT_EQ(netsetup::macText(reply), std::string(253, 'F'));
}

}  // namespace
}  // namespace netsetup_test
