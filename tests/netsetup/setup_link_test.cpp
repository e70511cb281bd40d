// CSetupLink against the scripted printer: finding the imaging interface,
// the three-call write, the bounded read, and the network path with its
// address, "Connect" key and connection per command.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/folders.h"
#include "netsetup/core/setup_link.h"
#include "setup_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/loopback_peer.h"

namespace netsetup_test {
namespace {

using netsetup::CSetupLink;
using netsetup::LinkMode;
using platform::usb::DeviceEntry;

// --- FindUsbDevice ---------------------------------------------------------

struct FindCase {
  std::string what;
  std::vector<DeviceEntry> devices;
  std::string expectedPath;  // empty: not found
};

const std::string kOtherId = "USB\\VID_04B8&PID_0005";

// path257 and path258 bracket the longest device path FindUsbDevice takes: 257 characters are
// accepted and 258 refused.
std::vector<FindCase> findCases() {
  std::string path257(257, 'p');
  std::string path258(258, 'p');
  // The rows show the match rules. The id is compared without regard to case, and it matches
  // without a revision part. Only a device's first id is looked at, and the first matching device
  // wins. A first match with no path ends the search rather than moving on.
  return {
      {"the printer", {{{kPrinterId}, "one"}}, "one"},
      {"lower case id", {{{"usb\\vid_7a3c&pid_5b21&rev_0100"}, "one"}}, "one"},
      {"id without a revision", {{{"USB\\VID_7A3C&PID_5B21"}, "one"}}, "one"},
      {"only the first id counts", {{{kOtherId, kPrinterId}, "one"}}, ""},
      {"two printers, the first is taken", {{{kPrinterId}, "one"}, {{kPrinterId}, "two"}}, "one"},
      {"other devices are passed over", {{{kOtherId}, "one"}, {{}, "two"}, {{kPrinterId}, "three"}},
       "three"},
      {"first match without a path ends the search",
       {{{kPrinterId}, std::nullopt}, {{kPrinterId}, "two"}}, ""},
      {"path of 257 characters", {{{kPrinterId}, path257}}, path257},
      {"path of 258 characters", {{{kPrinterId}, path258}}, ""},
      {"no device", {}, ""},
  };
}

class FindUsbDevice : public SetupFixture, public ::testing::WithParamInterface<FindCase> {};

// A found device sets ready and both pipe paths, the path plus \1 for writing and \0 for reading,
// while a miss leaves both empty. openHandles at 0 shows the test-open's handle was closed.
TEST_P(FindUsbDevice, TakesTheFirstMatchingImagingInterface) {
  printer.devices = GetParam().devices;
  CSetupLink link;
  bool found = link.FindUsbDevice();
  const std::string& path = GetParam().expectedPath;
  EXPECT_EQ(found, !path.empty());
  EXPECT_EQ(link.ready(), found);
  EXPECT_EQ(link.writePipePath(), found ? path + "\\1" : "");
  EXPECT_EQ(link.readPipePath(), found ? path + "\\0" : "");
  // The interface is test-opened once, and closed again.
  EXPECT_EQ(printer.opened, found ? std::vector<std::string>{path} : std::vector<std::string>{});
  EXPECT_EQ(printer.openHandles, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, FindUsbDevice, ::testing::ValuesIn(findCases()),
                         testing_support::CaseNameFrom<&FindCase::what>{});

// When the test-open is refused, a matching device counts as not found, and ready and the pipe
// paths stay clear.
TEST_F(SetupFixture, FindUsbDeviceFailsWhenTheInterfaceCannotBeOpened) {
  printer.opensFail = true;
  CSetupLink link;
  EXPECT_FALSE(link.FindUsbDevice());
  EXPECT_FALSE(link.ready());
  EXPECT_EQ(link.writePipePath(), "");
}

// --- USB send and read -----------------------------------------------------

class UsbLink : public SetupFixture {
 protected:
  // Finds the device and sets USB mode, then forgets the find's own open, so opened holds only
  // what the test's send or read opens.
  UsbLink() {
    EXPECT_TRUE(link.FindUsbDevice());
    link.setMode(LinkMode::Usb);
    printer.opened.clear();
  }
  bool send(const std::string& bytes) {
    return link.SendCommand({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }
  CSetupLink link;
};

// With three bytes taken per call, the eight bytes of CheckIP; go as 3 + 3 + 2 in exactly three
// calls, and only the write pipe is opened.
TEST_F(UsbLink, WriteCompletesInThreePartialCalls) {
  printer.writeChunk = 3;
  EXPECT_TRUE(send("CheckIP;"));
  EXPECT_EQ(printer.written, (std::vector<std::string>{"Che", "ckI", "P;"}));
  EXPECT_EQ(printer.usbCommands, std::vector<std::string>{"CheckIP;"});
  EXPECT_EQ(printer.opened, std::vector<std::string>{std::string(kImagingPath) + "\\1"});
}

// Two bytes per call move 6 of the 8 bytes in three calls. The 2 bytes left fail the send without
// a fourth call, and the pipe is closed all the same.
TEST_F(UsbLink, BytesLeftAfterThreeCallsFailTheSend) {
  printer.writeChunk = 2;
  EXPECT_FALSE(send("CheckIP;"));
  EXPECT_EQ(printer.written.size(), 3u);
  EXPECT_EQ(printer.openHandles, 0);
}

// A failed call uses up one of the three calls. After two failures the third call carries all the
// bytes; after three failures none remain.
TEST_F(UsbLink, AFailedCallIsFollowedByTheNext) {
  printer.failingWriteCalls = 2;
  EXPECT_TRUE(send("CheckIP;"));
  EXPECT_EQ(printer.written.size(), 3u);
  printer.failingWriteCalls = 3;
  EXPECT_FALSE(send("CheckIP;"));
}

// The three calls share one budget of 1000 ms. The first gets nearly all of it, and each later
// call gets only what is left, so no limit grows.
TEST_F(UsbLink, AllWriteCallsOfASendWaitAtMost1000msTogether) {
  printer.writeChunk = 3;
  EXPECT_TRUE(send("CheckIP;"));
  ASSERT_EQ(printer.writeLimits.size(), 3u);
  EXPECT_LE(printer.writeLimits[0], std::chrono::milliseconds(1000));
  EXPECT_GT(printer.writeLimits[0], std::chrono::milliseconds(900));
  // Each call gets what the calls before it left.
  EXPECT_LE(printer.writeLimits[2], printer.writeLimits[1]);
  EXPECT_LE(printer.writeLimits[1], printer.writeLimits[0]);
}

// A stalled printer takes no bytes, so the three calls end without a command arriving, and the
// handle is still closed.
TEST_F(UsbLink, APrinterThatTakesNoDataFailsTheSend) {
  printer.stalled = true;
  EXPECT_FALSE(send("CheckIP;"));
  EXPECT_TRUE(printer.usbCommands.empty());
  EXPECT_EQ(printer.openHandles, 0);
}

// The find's path is kept, but when the write pipe cannot be opened at send time, the send ends
// before any write call.
TEST_F(UsbLink, WritePipeThatCannotBeOpenedFailsTheSend) {
  printer.opensFail = true;
  EXPECT_FALSE(send("CheckIP;"));
  EXPECT_TRUE(printer.written.empty());
}

// The first reply has the address tag but only 17 bytes, one short of the 6 tag bytes and 12
// octets, so it is no reply. The second, Busy;, is taken even though it is no known reply.
TEST_F(UsbLink, AShortAddressReplyIsNone) {
  printer.answers["CheckIP;"] = {std::string("IPadd:\x7f\0\0\x09\xff\0\0\0\x7f\0\0", 17), "Busy;"};
  ASSERT_TRUE(send("CheckIP;"));
  netsetup::ReplyBuffer reply{};
  EXPECT_FALSE(link.ReadReply(reply));
  // Another reply of any length is a reply.
  reply.fill(0);
  EXPECT_TRUE(link.ReadReply(reply));
}

// Each ReadReply opens the read pipe for that one read and waits kUsbReadLimit on it. The second
// read finds nothing and fails after its own full wait.
TEST_F(UsbLink, EachReadWaitsAtMost500msOnTheReadPipe) {
  ASSERT_TRUE(send("CheckIP;"));
  netsetup::ReplyBuffer reply{};
  EXPECT_TRUE(link.ReadReply(reply));
  EXPECT_TRUE(netsetup::isAddressReply(reply));
  reply.fill(0);
  // Nothing more: the read runs out and was cancelled by the pipe.
  EXPECT_FALSE(link.ReadReply(reply));
  EXPECT_EQ(printer.readLimits,
            (std::vector<std::chrono::milliseconds>{netsetup::kUsbReadLimit, netsetup::kUsbReadLimit}));
  EXPECT_EQ(netsetup::kUsbReadLimit, std::chrono::milliseconds(500));
  EXPECT_EQ(printer.opened.back(), std::string(kImagingPath) + "\\0");
  EXPECT_EQ(printer.openHandles, 0);
}

// Without a find or a connection the ready flag is clear. ReadReply then returns false in either
// mode before opening anything.
TEST_F(SetupFixture, ReadWithTheReadyFlagClearTouchesNothing) {
  CSetupLink link;
  link.setMode(LinkMode::Usb);
  netsetup::ReplyBuffer reply{};
  EXPECT_FALSE(link.ReadReply(reply));
  link.setMode(LinkMode::Network);
  EXPECT_FALSE(link.ReadReply(reply));
  EXPECT_TRUE(printer.opened.empty());
}

// --- ConnectTcp: the address and the "Connect" key -------------------------

struct AddressCase {
  std::string what;
  std::optional<std::string> localIp;          // nothing: key missing
  std::optional<platform::net::Endpoint> peer;  // nothing: no attempt
};

// The address is read with inet_aton's forms: 0xc0 is 192 and octal 0250 is 168. In the two-part
// form the last part holds 24 bits, 168 * 65536 + 1 * 256 + 20 = 11010324. The fake connects only
// printerAt9100, so the fallback is tried and fails. Rows with no peer are refused before any
// attempt.
std::vector<AddressCase> addressCases() {
  platform::net::Endpoint fallback{{0xC0A801A0}, 9100};  // 192.168.1.160
  return {
      {"key missing", std::nullopt, fallback},
      {"key empty", "", fallback},
      {"dotted decimal", "192.168.1.20", printerAt9100()},
      {"octal and hexadecimal parts", "0xc0.0250.1.20", printerAt9100()},
      {"two parts", "192.11010324", printerAt9100()},
      // Read with room for 15 characters: "192.168.001.020", whose
      // leading zeros make octal parts.
      {"cut to 15 characters", "192.168.001.0200", platform::net::Endpoint{{0xC0A80110}, 9100}},
      {"not an address", "192.168.1.300", std::nullopt},
      // This computer's own port 9100, not a printer.
      {"the zero address", "0.0.0.0", std::nullopt},
      {"zero in one part", "0", std::nullopt},
      {"zero in hexadecimal", "0x0", std::nullopt},
      {"a host name", "printer", std::nullopt},
  };
}

class ConnectTcp : public SetupFixture, public ::testing::WithParamInterface<AddressCase> {};

// The Connect key is written as 1 after a connection and as 0 otherwise, even when the address is
// refused and no attempt is made.
TEST_P(ConnectTcp, GoesToPort9100OfTheLocalDriverIp) {
  if (GetParam().localIp) setLocalIp(*GetParam().localIp);
  CSetupLink link;
  bool connected = link.ConnectTcp();
  const auto& peer = GetParam().peer;
  if (peer) {
    EXPECT_EQ(printer.attempts, std::vector<platform::net::Endpoint>{*peer});
  } else {
    EXPECT_TRUE(printer.attempts.empty());
  }
  bool expected = peer && *peer == printerAt9100();
  EXPECT_EQ(connected, expected);
  EXPECT_EQ(link.ready(), expected);
  EXPECT_EQ(setupKey(netsetup::kConnectKey), expected ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(LocalDriverIp, ConnectTcp, ::testing::ValuesIn(addressCases()),
                         testing_support::CaseNameFrom<&AddressCase::what>{});

// One attempt records one pair of limits: 5000 ms to connect and 5000 ms for each send.
TEST_F(SetupFixture, ConnectionsWaitAtMost5000msToConnectAndPerSend) {
  setLocalIp("192.168.1.20");
  CSetupLink link;
  ASSERT_TRUE(link.ConnectTcp());
  ASSERT_EQ(printer.limits.size(), 1u);
  EXPECT_EQ(printer.limits[0].connect, std::chrono::milliseconds(5000));
  EXPECT_EQ(printer.limits[0].send, std::chrono::milliseconds(5000));
}

// Without a socket, ConnectTcp returns before touching the Connect key: a missing key stays
// missing, and a 1 written beforehand stays 1.
TEST_F(SetupFixture, WithoutASocketNothingIsTriedAndConnectKeepsItsValue) {
  setLocalIp("192.168.1.20");
  printer.noSocket = true;
  CSetupLink link;
  EXPECT_FALSE(link.ConnectTcp());
  EXPECT_FALSE(link.ready());
  EXPECT_EQ(setupKey(netsetup::kConnectKey), "<missing>");
  platform::profile::writeProfileString(netsetup::kProfileSection, netsetup::kConnectKey, "1");
  EXPECT_FALSE(link.ConnectTcp());
  EXPECT_EQ(setupKey(netsetup::kConnectKey), "1");
}

// With the Windows folder gone there is no place for win.ini. ConnectTcp then makes no attempt and
// does not create the file.
TEST_F(SetupFixture, WithoutTheWindowsFolderNoConnectionIsTriedAndConnectIsNotWritten) {
  setLocalIp("192.168.1.20");
  std::filesystem::remove_all(platform::base::windowsFolder());
  CSetupLink link;
  EXPECT_FALSE(link.ConnectTcp());
  EXPECT_FALSE(link.ready());
  EXPECT_TRUE(printer.attempts.empty());
  EXPECT_FALSE(std::filesystem::exists(platform::base::winIniPath()));
}

// --- Network commands ------------------------------------------------------

class NetworkLink : public SetupFixture {
 protected:
  // Connects once for the probe and closes that connection, then clears the attempts so each test
  // counts only the connections its commands open.
  NetworkLink() {
    setLocalIp("192.168.1.20");
    EXPECT_TRUE(link.ConnectTcp());
    link.closeConnection();
    printer.attempts.clear();
  }
  CSetupLink link;
};

// SendCommand opens one connection for the command, and ReadReply closes it after the reply. A
// second read then fails without a new attempt.
TEST_F(NetworkLink, OneReplyPerCommandThenTheConnectionIsGone) {
  ASSERT_TRUE(link.SendCommand(netsetup::checkIpCommand()));
  EXPECT_EQ(printer.openConnections, 1);
  netsetup::ReplyBuffer reply{};
  EXPECT_TRUE(link.ReadReply(reply));
  EXPECT_TRUE(netsetup::isAddressReply(reply));
  EXPECT_EQ(printer.openConnections, 0);
  reply.fill(0);
  EXPECT_FALSE(link.ReadReply(reply));
  EXPECT_EQ(printer.attempts.size(), 1u);
}

// A zero first byte makes the reply count as none, even with a tag after it.
TEST_F(NetworkLink, AReplyThatBeginsWithAZeroByteCountsAsNone) {
  printer.answers["CheckIP;"] = {std::string("\0IPadd:", 7)};
  ASSERT_TRUE(link.SendCommand(netsetup::checkIpCommand()));
  netsetup::ReplyBuffer reply{};
  EXPECT_FALSE(link.ReadReply(reply));
}

// Each failed send costs a fresh connection. Two failures mean three attempts, and the third
// connection stays open for the reply. Three failures use all three tries, 3 + 3 = 6 attempts in
// all, and leave nothing open.
TEST_F(NetworkLink, FailedSendsAreRetriedOnFreshConnectionsUpToThreeTimes) {
  printer.failingSends = 2;
  EXPECT_TRUE(link.SendCommand(netsetup::checkIpCommand()));
  EXPECT_EQ(printer.attempts.size(), 3u);
  EXPECT_EQ(printer.openConnections, 1);
  link.closeConnection();
  printer.failingSends = 3;
  EXPECT_FALSE(link.SendCommand(netsetup::checkIpCommand()));
  EXPECT_EQ(printer.attempts.size(), 6u);
  EXPECT_EQ(printer.openConnections, 0);
}

// Once the printer stops listening, the one reconnection fails and is not retried. The link clears
// ready and writes Connect as 0, and with ready clear, later reads and sends try nothing.
TEST_F(NetworkLink, AFailedReconnectionEndsTheSendAndTheReads) {
  printer.listening.reset();
  EXPECT_FALSE(link.SendCommand(netsetup::checkIpCommand()));
  EXPECT_EQ(printer.attempts.size(), 1u);
  EXPECT_FALSE(link.ready());
  EXPECT_EQ(setupKey(netsetup::kConnectKey), "0");
  netsetup::ReplyBuffer reply{};
  EXPECT_FALSE(link.ReadReply(reply));
  // The flag stays clear: a later command makes no attempt either.
  EXPECT_FALSE(link.SendCommand(netsetup::checkIpCommand()));
  EXPECT_EQ(printer.attempts.size(), 1u);
}

// A 257-byte command has no network frame, so it fails before any connection.
TEST_F(NetworkLink, CommandsLongerThan256BytesAreNotSent) {
  EXPECT_FALSE(link.SendCommand(netsetup::Bytes(257, 'A')));
  EXPECT_TRUE(printer.attempts.empty());
}

// --- Network replies against a loopback peer ---------------------------------

using testing_support::Segment;
using std::chrono::milliseconds;

// 18 bytes: the six-byte tag and twelve octets. The explicit lengths here and for kMac keep the
// zero bytes that the const char* constructor would stop at; kMac's last byte is the zero that
// ends a MAC reply.
const std::string kAddress18("IPadd:\xC0\xA8\x01\x14\xFF\xFF\xFF\x00\xC0\xA8\x01\x01", 18);
const std::string kMac("MACadd:00:1B:A9:33:17:01\0", 25);

// The link with the socket connector, going to port 9100 of a loopback
// address of the test's own, with a short reply limit where a case waits
// it out.
class LoopbackLink : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the free loopback address is already chosen when
  // it is written as the local driver IP.
  LoopbackLink() {
    platform::profile::writeProfileString(netsetup::kProfileSection, netsetup::kLocalIpKey,
                                          testing_support::dottedAddress(address));
  }
  // Passes noUsb as the bus and the process's socket connector; only the network limit is changed
  // from the defaults.
  CSetupLink makeLink(milliseconds network) {
    netsetup::LinkLimits limits;
    limits.network = network;
    return CSetupLink(noUsb, platform::net::connector(), limits);
  }

  testing_support::TempRoot root;
  FakeSetupPrinter noUsb;
  std::uint32_t address = testing_support::freeLoopbackAddress(9100);
};

struct SegmentCase {
  std::string what;
  netsetup::Bytes command;
  std::vector<Segment> segments;
  bool closeAfter;
  std::optional<std::string> reply;  // nothing: no reply
};

std::vector<SegmentCase> segmentCases() {
  auto checkIp = netsetup::checkIpCommand();
  auto checkMac = netsetup::checkMacCommand();
  milliseconds later{50};
  // An address reply is read until its 18 bytes are in, however it is split, and bytes that came
  // along are kept; fewer by the limit or before a close give no reply. A MAC reply is read to its
  // zero byte. Without one it is taken only on a close or a full 260-byte buffer, which holds 7 +
  // 253 of the 267 bytes sent. Any other reply is taken as it arrives.
  return {
      {"address reply split after 8 bytes", checkIp,
       {{kAddress18.substr(0, 8)}, {kAddress18.substr(8), later}}, false, kAddress18},
      {"address reply byte by byte in part", checkIp,
       {{"I"}, {"Padd:", later}, {kAddress18.substr(6, 5), later}, {kAddress18.substr(11), later}},
       false, kAddress18},
      {"address reply with bytes behind it", checkIp, {{kAddress18 + "tail"}}, false,
       kAddress18 + "tail"},
      {"address reply that stops after 8 bytes", checkIp, {{kAddress18.substr(0, 8)}}, false,
       std::nullopt},
      {"address reply cut off by a close", checkIp, {{kAddress18.substr(0, 17)}}, true,
       std::nullopt},
      {"another reply is taken as it is", checkIp, {{"Busy;"}}, false, "Busy;"},
      {"mac reply split before its zero", checkMac,
       {{kMac.substr(0, 10)}, {kMac.substr(10, 14), later}, {kMac.substr(24), later}}, false, kMac},
      {"mac reply without its zero", checkMac, {{kMac.substr(0, 24)}}, false, std::nullopt},
      {"mac reply without its zero, then a close", checkMac, {{kMac.substr(0, 24)}}, true,
       kMac.substr(0, 24)},
      {"mac reply of 260 bytes without a zero", checkMac,
       {{"MACadd:" + std::string(200, 'F')}, {std::string(60, 'F'), later}}, false,
       "MACadd:" + std::string(253, 'F')},
      {"nothing", checkIp, {}, false, std::nullopt},
  };
}

class NetworkReplies : public LoopbackLink, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(NetworkReplies, AreReadWholeWithinTheLimit) {
  const auto& c = GetParam();
  testing_support::ScriptedPeer peer(address, 9100, {c.segments}, c.closeAfter);
  // A reply expected whole never waits for the limit; the others wait it
  // out.
  CSetupLink link = makeLink(c.reply ? milliseconds(10000) : milliseconds(400));
  // The probe connection is closed first, so the command goes on a connection of its own to the
  // scripted peer.
  ASSERT_TRUE(link.ConnectTcp());
  link.closeConnection();
  ASSERT_TRUE(link.SendCommand(c.command));
  netsetup::ReplyBuffer reply{};
  bool read = link.ReadReply(reply);
  EXPECT_EQ(read, c.reply.has_value());
  if (c.reply) {
    auto size = static_cast<std::ptrdiff_t>(c.reply->size());
    // Only the expected length is compared; the rest of the buffer is not checked.
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + size), *c.reply);
  }
  // The connection is gone: a second read finds none.
  reply.fill(0);
  EXPECT_FALSE(link.ReadReply(reply));
}

INSTANTIATE_TEST_SUITE_P(Segments, NetworkReplies, ::testing::ValuesIn(segmentCases()),
                         testing_support::CaseNameFrom<&SegmentCase::what>{});

// The reply's limit is one for all its segments, not one per segment.
TEST_F(LoopbackLink, ATricklingReplyEndsAtTheLimit) {
  // Eighteen single bytes 300 ms apart would need 5400 ms. With 500 ms for the whole reply, the
  // read gives up well within the 5000 ms the check allows.
  std::vector<Segment> trickle;
  for (char c : kAddress18) trickle.push_back({std::string(1, c), milliseconds(300)});
  testing_support::ScriptedPeer peer(address, 9100, {trickle});
  CSetupLink link = makeLink(milliseconds(500));
  ASSERT_TRUE(link.ConnectTcp());
  link.closeConnection();
  ASSERT_TRUE(link.SendCommand(netsetup::checkIpCommand()));
  netsetup::ReplyBuffer reply{};
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(link.ReadReply(reply));
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(5000));
}

// No connection comes about at the silent address, so ConnectTcp takes at least its 300 ms limit,
// fails, clears ready and writes Connect as 0.
TEST_F(LoopbackLink, ASilentAddressEndsTheConnectionAttemptAtTheLimit) {
  testing_support::SilentPeer silent(address, 9100);
  CSetupLink link = makeLink(milliseconds(300));
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(link.ConnectTcp());
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(300));
  EXPECT_FALSE(link.ready());
  EXPECT_EQ(platform::profile::getProfileString(netsetup::kProfileSection, netsetup::kConnectKey,
                                                "", 8),
            "0");
}

}  // namespace
}  // namespace netsetup_test
