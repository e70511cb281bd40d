// The setup dialog's workflow on a headless form against the scripted
// printer, grouped by action: find device, save, query local IP. Texts are
// compared byte for byte in code page 936.
#include <gtest/gtest.h>

#include "netsetup/core/setup_form.h"
#include "netsetup/core/setup_texts.h"
#include "netsetup/core/setup_workflow.h"
#include "setup_fixture.h"
#include "tests/support/loopback_peer.h"
#include "text/codepage.h"

namespace netsetup_test {
namespace {

using namespace netsetup;

std::string ansi(const char* utf8) { return platform::text::utf8ToAnsi(utf8); }

// The default address reply of the scripted printer, for tests that script their own "CheckIP;"
// answers; its three addresses are the ones expectPrinterValues looks for.
const std::string kPrinterAddress = addressReply({192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1});

// Fixture on a headless form: message boxes and confirm questions are recorded in the order they
// come, and each question is answered with answerYes as it stands at that moment. Because
// initDialog runs in the constructor, every test starts from the dialog's initial state.
class Workflow : public SetupFixture {
 protected:
  Workflow() {
    // Box texts are kept in order, so a test can compare the whole sequence and so check that no
    // box was shown at all.
    form.onMessage([this](const std::string& text) { boxes.push_back(text); });
    // answerYes is read when the question comes, not when the handler is installed, so a test can
    // decline one save and accept the next.
    form.onConfirm([this](const std::string& text) {
      questions.push_back(text);
      return answerYes;
    });
    // Runs only after both handlers are in place, so anything the dialog reports while starting
    // reaches them.
    workflow.initDialog();
  }

  // Covers eleven controls: the MAC and current-value lines, the three labels, the three fields
  // and the save button. The local IP field and the status line are checked apart.
  void expectDeviceArea(bool enabled) {
    for (int id : {kIdMac, kIdCurrentIp, kIdCurrentMask, kIdCurrentGateway, kIdIpLabel,
                   kIdMaskLabel, kIdGatewayLabel, kIdIpField, kIdMaskField, kIdGatewayField,
                   kIdSave}) {
      // The id is streamed so that a failure names the control.
      EXPECT_EQ(form.enabled(id), enabled) << "control " << id;
    }
  }
  // State after a failed find or save: the given status, each caption back to its bare text with
  // no value, the three fields blank and the device area disabled.
  void expectReset(const char* status) {
    EXPECT_EQ(form.text(kIdStatusLine), ansi(status));
    EXPECT_EQ(form.text(kIdMac), ansi("MAC地址："));
    EXPECT_EQ(form.text(kIdCurrentIp), ansi("当前IP地址："));
    EXPECT_EQ(form.text(kIdCurrentMask), ansi("当前子网掩码："));
    EXPECT_EQ(form.text(kIdCurrentGateway), ansi("当前默认网关："));
    for (int id : {kIdIpField, kIdMaskField, kIdGatewayField}) EXPECT_TRUE(form.field(id).blank());
    expectDeviceArea(false);
  }
  // Values of the default address and MAC replies. Captions get the value appended, while the
  // fields hold the plain ASCII text, so those are compared without conversion.
  void expectPrinterValues() {
    EXPECT_EQ(form.text(kIdStatusLine), ansi("已连接打印机设备，请设置网络参数"));
    EXPECT_EQ(form.text(kIdCurrentIp), ansi("当前IP地址：192.168.1.20"));
    EXPECT_EQ(form.text(kIdCurrentMask), ansi("当前子网掩码：255.255.255.0"));
    EXPECT_EQ(form.text(kIdCurrentGateway), ansi("当前默认网关：192.168.1.1"));
    EXPECT_EQ(form.text(kIdMac), ansi("MAC地址：00:1B:A9:33:17:01"));
    EXPECT_EQ(form.field(kIdIpField).text(), "192.168.1.20");
    EXPECT_EQ(form.field(kIdMaskField).text(), "255.255.255.0");
    EXPECT_EQ(form.field(kIdGatewayField).text(), "192.168.1.1");
    expectDeviceArea(true);
  }
  // Takes the printer off USB and stores its own address as the local driver IP, which is where
  // the network path connects; it also matches the reply, so no mismatch box follows.
  void onNetworkOnly() {
    printer.onUsb = false;
    setLocalIp("192.168.1.20");
  }

  SetupForm form;
  // Must be declared after form: members are built in declaration order and workflow binds to
  // form.
  SetupWorkflow workflow{form};
  std::vector<std::string> boxes;
  std::vector<std::string> questions;
  // False by default, so any question a test does not expect declines the save.
  bool answerYes = false;
};

// communicationError and macLabel are compared against fixed code page 936 bytes; the caption is
// plain ASCII.
TEST(SetupTexts, AreCodePage936Bytes) {
  EXPECT_EQ(texts::communicationError(), "\xCD\xA8\xD1\xB6\xB4\xED\xCE\xF3");
  EXPECT_EQ(texts::macLabel(), "MAC\xB5\xD8\xD6\xB7\xA3\xBA");
  EXPECT_EQ(texts::caption(), "WARNING");
}

// After initDialog only the local IP field is enabled for input, and the status line shows the
// welcome text.
TEST_F(Workflow, InitDialogDisablesTheThreeFieldsAndLeavesTheLocalIpField) {
  for (int id : {kIdIpField, kIdMaskField, kIdGatewayField}) EXPECT_FALSE(form.enabled(id));
  EXPECT_TRUE(form.enabled(kIdLocalIpField));
  EXPECT_EQ(form.text(kIdStatusLine), ansi("欢迎使用QZ3317VT网络打印机"));
}

// --- Find device -----------------------------------------------------------

TEST_F(Workflow, FindOnUsbWithoutLocalDriverIpShowsTheValuesThenSaysNoDriver) {
  // USB is tried first: the two queries go over USB in this order, and no network attempt is made.
  // With no local driver IP stored, the values are shown first and the no-driver box follows,
  // while the local IP field stays blank.
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  expectPrinterValues();
  EXPECT_EQ(boxes, std::vector<std::string>{ansi("网络打印驱动未安装！")});
  EXPECT_EQ(printer.usbCommands, (std::vector<std::string>{"CheckIP;", "CheckMAC;"}));
  EXPECT_TRUE(printer.attempts.empty());
  EXPECT_TRUE(form.field(kIdLocalIpField).blank());
}

// A stored local IP equal to the reported one is shown in the field with no box.
TEST_F(Workflow, MatchingLocalDriverIpShowsNoBox) {
  setLocalIp("192.168.1.20");
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form.field(kIdLocalIpField).text(), "192.168.1.20");
}

TEST_F(Workflow, LocalDriverIpIsComparedAsTextSoLeadingZerosMismatch) {
  setLocalIp("192.168.001.020");
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  EXPECT_EQ(boxes,
            std::vector<std::string>{ansi("打印机IP与本地驱动IP不匹配，请重新设置打印机网络参数！")});
  // The field shows the text's octets; the values stay enabled for a save.
  EXPECT_EQ(form.field(kIdLocalIpField).text(), "192.168.1.20");
  expectPrinterValues();
}

// The first find fails with NotConnected and still disables the field; a successful find on USB
// leaves it disabled.
TEST_F(Workflow, TheLocalIpFieldIsDisabledFromTheFirstFindOn) {
  printer.onUsb = false;
  printer.listening.reset();
  workflow.findDevice();
  EXPECT_FALSE(form.enabled(kIdLocalIpField));
  printer.onUsb = true;
  workflow.findDevice();
  EXPECT_FALSE(form.enabled(kIdLocalIpField));
}

// The two "Busy;" replies are skipped, and the third, the address reply, is used.
TEST_F(Workflow, OtherUsbRepliesBeforeTheAddressReplyAreSkipped) {
  printer.answers["CheckIP;"] = {"Busy;", "Busy;", kPrinterAddress};
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  expectPrinterValues();
}

TEST_F(Workflow, TheFiftyFirstReplyIsTakenAsTheAddressReplyAllTheSame) {
  std::vector<std::string> replies(50, "Busy;");
  std::string other = addressReply({10, 0, 0, 5}, {255, 0, 0, 0}, {10, 0, 0, 1});
  replies.push_back("Other:" + other.substr(6));
  printer.answers["CheckIP;"] = replies;
  printer.answers["CheckMAC;"] = {};
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  EXPECT_EQ(form.text(kIdCurrentIp), ansi("当前IP地址：10.0.0.5"));
  // 51 reads for the address and one, which times out, for the MAC.
  EXPECT_EQ(printer.readLimits.size(), 51u + 1u);
}

// Over the network a reply that is not an address reply is not skipped as on USB: the connection
// then closes, the find fails, and "CheckMAC;" is never sent.
TEST_F(Workflow, NetworkReplyWithoutTheTagThenAClosedConnectionIsACommunicationError) {
  onNetworkOnly();
  printer.answers["CheckIP;"] = {"Busy;", kPrinterAddress};
  EXPECT_EQ(workflow.findDevice(), FindOutcome::CommunicationError);
  expectReset("通讯错误");
  EXPECT_TRUE(boxes.empty());
  // The probe and the one connection of "CheckIP;": no second command.
  EXPECT_EQ(printer.networkCommands(), std::vector<std::string>{"CheckIP;"});
}

// The first find fills the fields; the second, with no reply, clears them again through the reset.
TEST_F(Workflow, NoReplyIsACommunicationErrorWithoutABox) {
  // Fields of an earlier find are cleared as well.
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  boxes.clear();
  printer.answers["CheckIP;"] = {};
  EXPECT_EQ(workflow.findDevice(), FindOutcome::CommunicationError);
  expectReset("通讯错误");
  EXPECT_TRUE(boxes.empty());
}

// Unlike a failed save, a failed find shows a box before setting the status, and it records "0"
// under the connect key.
TEST_F(Workflow, NeitherOnUsbNorOnTheNetworkShowsTheBoxThenTheStatus) {
  printer.onUsb = false;
  printer.listening.reset();
  EXPECT_EQ(workflow.findDevice(), FindOutcome::NotConnected);
  EXPECT_EQ(boxes, std::vector<std::string>{ansi("未连接打印机设备")});
  expectReset("未连接打印机设备");
  EXPECT_EQ(setupKey(kConnectKey), "0");
}

// The IP line takes the new reply, while the MAC line keeps the value of the earlier find because
// the MAC query got no answer.
TEST_F(Workflow, NoMacReplyLeavesTheMacLineAsItWas) {
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  printer.answers["CheckMAC;"] = {};
  printer.answers["CheckIP;"] = {addressReply({10, 0, 0, 7}, {255, 0, 0, 0}, {10, 0, 0, 1})};
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  EXPECT_EQ(form.text(kIdCurrentIp), ansi("当前IP地址：10.0.0.7"));
  EXPECT_EQ(form.text(kIdMac), ansi("MAC地址：00:1B:A9:33:17:01"));
  expectDeviceArea(true);
}

// Three attempts: one probe plus one connection each for the two commands. Every connection is
// closed again, and the connect key holds "1", against "0" when nothing was found.
TEST_F(Workflow, FindOverTheNetworkUsesAProbeAndAConnectionPerCommand) {
  onNetworkOnly();
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  expectPrinterValues();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(printer.attempts.size(), 3u);
  EXPECT_EQ(printer.networkCommands(), (std::vector<std::string>{"CheckIP;", "CheckMAC;"}));
  EXPECT_EQ(printer.openConnections, 0);
  EXPECT_EQ(setupKey(kConnectKey), "1");
}

// Against a loopback peer of the test's own, through the socket connector.
class LoopbackWorkflow : public Workflow {
 protected:
  // Off USB, with the connector cleared so that connections go through real sockets to the peer;
  // its address is stored as the local driver IP.
  LoopbackWorkflow() {
    printer.onUsb = false;
    platform::net::setConnector(nullptr);
    setLocalIp(testing_support::dottedAddress(address));
  }
  // Initialised before the constructor body runs, so setLocalIp already sees the chosen address.
  std::uint32_t address = testing_support::freeLoopbackAddress(9100);
};

TEST_F(LoopbackWorkflow, AnAddressReplySplitAfter8BytesIsShownWhole) {
  // The first reply comes in two pieces, 8 bytes and then the rest after 50 ms, so the reader must
  // gather it whole. The MAC reply is 17 bytes and ends in a zero byte.
  testing_support::ScriptedPeer peer(
      address, 9100,
      {{{kPrinterAddress.substr(0, 8)}, {kPrinterAddress.substr(8), std::chrono::milliseconds(50)}},
       {{std::string("MACadd:00:1B:A9:\0", 17)}}});
  EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
  EXPECT_EQ(form.text(kIdCurrentIp), ansi("当前IP地址：192.168.1.20"));
  EXPECT_EQ(form.text(kIdCurrentMask), ansi("当前子网掩码：255.255.255.0"));
  EXPECT_EQ(form.text(kIdCurrentGateway), ansi("当前默认网关：192.168.1.1"));
  EXPECT_EQ(form.field(kIdIpField).text(), "192.168.1.20");
  // The MAC text stops at the zero byte.
  EXPECT_EQ(form.text(kIdMac), ansi("MAC地址：00:1B:A9:"));
  // On the wire each command carries the "NET." prefix.
  EXPECT_EQ(peer.received(), (std::vector<std::string>{"NET.CheckIP;", "NET.CheckMAC;"}));
}

// A short reply is never shown as settings, so no save can send it back.
TEST_F(LoopbackWorkflow, AnAddressReplyCutShortIsACommunicationError) {
  // Only the first 8 bytes of the address reply are sent.
  testing_support::ScriptedPeer peer(address, 9100, {{{kPrinterAddress.substr(0, 8)}}}, true);
  EXPECT_EQ(workflow.findDevice(), FindOutcome::CommunicationError);
  expectReset("通讯错误");
  EXPECT_TRUE(boxes.empty());
}

// --- Save ------------------------------------------------------------------

TEST_F(Workflow, SuccessfulSaveRewritesTheLocalIpAndKeepsTheNewValuesGreyedOut) {
  // The find must succeed first, so the fields hold values to save.
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  form.field(kIdIpField).setText("192.168.1.30");
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::Sent);
  // The frame is at index 2, after the two queries of the find. Its 19 bytes are the 6 of
  // "SetIP=", 12 address bytes and ";". The length is passed because the mask holds a zero byte,
  // where a plain C string would end.
  EXPECT_EQ(printer.usbCommands.at(2),
            std::string("SetIP=\xC0\xA8\x01\x1E\xFF\xFF\xFF\x00\xC0\xA8\x01\x01;", 19));
  EXPECT_EQ(form.text(kIdStatusLine), ansi("网络参数设置成功"));
  EXPECT_EQ(setupKey(kLocalIpKey), "192.168.1.30");
  EXPECT_EQ(form.text(kIdCurrentIp), ansi("当前IP地址：192.168.1.30"));
  EXPECT_EQ(form.text(kIdCurrentMask), ansi("当前子网掩码：255.255.255.0"));
  EXPECT_EQ(form.text(kIdCurrentGateway), ansi("当前默认网关：192.168.1.1"));
  // After success the new values move into the captions, and the fields are blanked and greyed out
  // until the next find.
  for (int id : {kIdIpField, kIdMaskField, kIdGatewayField}) EXPECT_TRUE(form.field(id).blank());
  expectDeviceArea(false);
  // USB: no reply is read after the set command; the check's query
  // follows it at once, and its one reply is read.
  EXPECT_EQ(printer.usbCommands.size(), 4u);
  // The four USB commands are CheckIP, CheckMAC, SetIP and the check's CheckIP; the three reads
  // are the two of the find and the one of the check.
  EXPECT_EQ(printer.readLimits.size(), 3u);
}

TEST_F(Workflow, ABlankOctetIsSentAsZeroAndStoredAsZero) {
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  // Clears the gateway's last octet and the IP's third, which are then sent and stored as zero.
  form.field(kIdGatewayField).setField(3, std::nullopt);
  form.field(kIdIpField).setField(2, std::nullopt);
  // Without a yes the question would decline the save.
  answerYes = true;  // 192.168.0.20 has its gateway 192.168.1.0 outside
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::Sent);
  EXPECT_EQ(printer.usbCommands.at(2),
            std::string("SetIP=\xC0\xA8\x00\x14\xFF\xFF\xFF\x00\xC0\xA8\x01\x00;", 19));
  EXPECT_EQ(setupKey(kLocalIpKey), "192.168.0.20");
}

TEST_F(Workflow, SaveOverTheNetworkSendsTheCountedFrameAndDiscardsOneReply) {
  onNetworkOnly();
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  // The reply is keyed by the exact frame, so the printer answers only if the 19 bytes arrive
  // unchanged.
  printer.answers[std::string("SetIP=\x3B\x3B\x01\x14\xFF\xFF\xFF\x00\x3B\x3B\x01\x01;", 19)] = {
      "SetIP:ok"};
  form.field(kIdIpField).setText("59.59.1.20");
  form.field(kIdGatewayField).setText("59.59.1.1");
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::Sent);
  // With the 4-byte "NET." prefix the frame is 23 bytes, sent by its count.
  EXPECT_EQ(printer.frames.back(),
            std::string("NET.SetIP=\x3B\x3B\x01\x14\xFF\xFF\xFF\x00\x3B\x3B\x01\x01;", 23));
  EXPECT_EQ(printer.openConnections, 0);
  EXPECT_EQ(setupKey(kLocalIpKey), "59.59.1.20");
}

TEST_F(Workflow, SaveAfterUnpluggingSaysNotConnectedWithoutABox) {
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  boxes.clear();
  printer.onUsb = false;
  printer.listening.reset();
  // The save finds the printer gone: no box, unlike a failed find, and the local IP key is not
  // written.
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::NotConnected);
  expectReset("未连接打印机设备");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(setupKey(kLocalIpKey), "<missing>");
}

TEST_F(Workflow, ASendThatFailsSaysSoAndResetsTheLabels) {
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  // Three failed write calls make the send fail, so the result is NotSent, the labels are reset
  // and the key stays unwritten.
  printer.failingWriteCalls = 3;
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::NotSent);
  expectReset("网络参数设置失败");
  EXPECT_EQ(setupKey(kLocalIpKey), "<missing>");
}

TEST_F(Workflow, DoubtfulSettingsAreSentOnlyWhenTheUserSaysYes) {
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  form.field(kIdIpField).setText("192.168.1.255");
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::Declined);
  EXPECT_EQ(questions, std::vector<std::string>{ansi(
                           "这些网络参数可能有误：\r\nIP地址是子网的广播地址\r\n是否仍要发送到打印机？")});
  // Nothing was sent, and the dialog stays as it was, ready for a change.
  EXPECT_EQ(printer.usbCommands.size(), 2u);
  EXPECT_EQ(form.field(kIdIpField).text(), "192.168.1.255");
  expectDeviceArea(true);
  answerYes = true;
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::Sent);
  // The question is asked again on the second save, and this time the yes sends it.
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(setupKey(kLocalIpKey), "192.168.1.255");
}

TEST_F(Workflow, TheQuestionComesOnlyOnceThePrinterWasFound) {
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  form.field(kIdIpField).setText("192.168.1.255");
  printer.onUsb = false;
  printer.listening.reset();
  answerYes = true;
  // The connection is checked before the values are judged, so an unplugged printer gives
  // NotConnected with no question.
  EXPECT_EQ(workflow.saveSettings(), SaveOutcome::NotConnected);
  EXPECT_TRUE(questions.empty());
  expectReset("未连接打印机设备");
}

// --- The check after a save --------------------------------------------------

class SaveCheckWorkflow : public Workflow {
 protected:
  SaveCheckWorkflow() {
    // Check results come as a separate line, not as a message box.
    form.onSaveCheck([this](const std::string& line) { checkLines.push_back(line); });
  }
  // Finds the printer and saves new settings in 192.168.1.0/24.
  SaveCheck saveNewAddress(const char* ip) {
    EXPECT_EQ(workflow.findDevice(), FindOutcome::Read);
    form.field(kIdIpField).setText(ip);
    // Starts from a value that saveSettings overwrites; a later test starts from the opposite
    // value to show this.
    SaveCheck check = SaveCheck::NoAnswer;
    EXPECT_EQ(workflow.saveSettings(&check), SaveOutcome::Sent);
    // Exactly one check line for each save.
    EXPECT_EQ(checkLines.size(), 1u);
    return check;
  }
  std::vector<std::string> checkLines;
};

TEST_F(SaveCheckWorkflow, OnUsbThePrinterReportsTheNewSettings) {
  EXPECT_EQ(saveNewAddress("192.168.1.30"), SaveCheck::Confirmed);
  EXPECT_EQ(checkLines, std::vector<std::string>{ansi("检查：打印机现在报告新的网络参数")});
  // On USB the check is one more "CheckIP;" after the set command.
  EXPECT_EQ(printer.usbCommands.back(), "CheckIP;");
  // The line is no box: the one box is the find's.
  EXPECT_EQ(boxes, std::vector<std::string>{ansi("网络打印驱动未安装！")});
}

TEST_F(SaveCheckWorkflow, APrinterThatKeptItsSettingsIsNamedWithThem) {
  // The printer ignores the set command, so the check reports Differs and names the three values
  // it still has.
  printer.appliesSetIp = false;
  EXPECT_EQ(saveNewAddress("192.168.1.30"), SaveCheck::Differs);
  EXPECT_EQ(checkLines, std::vector<std::string>{ansi(
                            "检查：打印机报告的网络参数与设置的不同：192.168.1.20 / 255.255.255.0 / "
                            "192.168.1.1")});
}

TEST_F(SaveCheckWorkflow, APrinterThatDoesNotAnswerAfterTheSaveIsSaidSo) {
  printer.appliesSetIp = false;
  ASSERT_EQ(workflow.findDevice(), FindOutcome::Read);
  // After the find, "CheckIP;" gets no reply, so the check's query goes unanswered.
  printer.answers.erase("CheckIP;");
  form.field(kIdIpField).setText("192.168.1.30");
  SaveCheck check = SaveCheck::Confirmed;
  EXPECT_EQ(workflow.saveSettings(&check), SaveOutcome::Sent);
  EXPECT_EQ(check, SaveCheck::NoAnswer);
  EXPECT_EQ(checkLines, std::vector<std::string>{ansi("检查：打印机没有回答地址查询")});
}

// Over TCP the check goes to the new address, and only there.
TEST_F(SaveCheckWorkflow, OverTheNetworkThePrinterIsAskedAtItsNewAddress) {
  onNetworkOnly();
  // The scripted printer is now reachable at the address it was given.
  printer.movesWithSetIp = true;
  EXPECT_EQ(saveNewAddress("192.168.1.30"), SaveCheck::Confirmed);
  // The last connection goes to the new address on port 9100.
  EXPECT_EQ(printer.attempts.back(), (platform::net::Endpoint{{0xC0A8011E}, 9100}));
  EXPECT_EQ(printer.networkCommands().back(), "CheckIP;");
  EXPECT_EQ(printer.openConnections, 0);
}

TEST_F(SaveCheckWorkflow, APrinterNotReachableAtItsNewAddressIsSaidSo) {
  onNetworkOnly();
  // Without movesWithSetIp nothing listens at the new address, so the check fails to connect and
  // names that address.
  EXPECT_EQ(saveNewAddress("192.168.1.30"), SaveCheck::Unreachable);
  EXPECT_EQ(checkLines,
            std::vector<std::string>{ansi("检查：从本机无法在新地址连接打印机：192.168.1.30")});
  EXPECT_EQ(printer.attempts.back(), (platform::net::Endpoint{{0xC0A8011E}, 9100}));
}

// --- Query local IP --------------------------------------------------------

TEST_F(Workflow, QueryLocalIpShowsTheKeyOrSaysNoDriver) {
  // With no local IP key there is one box and the field is disabled.
  workflow.queryLocalIp();
  EXPECT_EQ(boxes, std::vector<std::string>{ansi("网络打印驱动未安装！")});
  EXPECT_FALSE(form.enabled(kIdLocalIpField));
  // With a key the field shows it and no further box comes.
  setLocalIp("10.1.2.3");
  workflow.queryLocalIp();
  EXPECT_EQ(form.field(kIdLocalIpField).text(), "10.1.2.3");
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace netsetup_test
