// The setup workflow: the dialog's actions over CSetupLink.
#include "netsetup/core/setup_workflow.h"

#include <array>

#include "netsetup/core/settings_check.h"
#include "netsetup/core/setup_texts.h"
#include "profile/profile.h"

namespace netsetup {

namespace {

// At most this many replies are read for one query.
constexpr int kMaxReplies = 51;

// The controls that a successful find enables and that every failure or save disables together;
// the local IP field and its label are not among them.
constexpr std::array<int, 11> kDeviceArea{kIdMac,       kIdCurrentIp,    kIdCurrentMask,
                                          kIdCurrentGateway, kIdIpLabel, kIdMaskLabel,
                                          kIdGatewayLabel,   kIdIpField, kIdMaskField,
                                          kIdGatewayField,   kIdSave};
constexpr std::array<int, 3> kAddressFields{kIdIpField, kIdMaskField, kIdGatewayField};

}  // namespace

std::string readLocalDriverIp() {
  return platform::profile::getProfileString(kProfileSection, kLocalIpKey, "", kLocalIpBuffer);
}

// These are the fields SetupForm leaves enabled, so this brings the form to the state the dialog
// has after OnInitDialog.
void SetupWorkflow::initDialog() {
  for (int field : kAddressFields) view_.enable(field, false);
}

void SetupWorkflow::openLink(CSetupLink& link) {
  // USB is tried first; only when no imaging interface opens does the link fall back to TCP, and
  // ready() then holds the outcome of the probe.
  if (link.FindUsbDevice()) {
    link.setMode(LinkMode::Usb);
    return;
  }
  link.setMode(LinkMode::Network);
  // Each command opens a connection of its own: the probe only tells
  // whether the printer answers.
  if (link.ConnectTcp()) link.closeConnection();
}

bool SetupWorkflow::readTagged(CSetupLink& link, ReplyBuffer& reply,
                               bool (*tagged)(const ReplyBuffer&)) {
  for (int count = 1; count <= kMaxReplies; ++count) {
    // ReadReply expects a zeroed buffer, and bytes left over from a longer earlier reply would
    // otherwise trail a shorter one.
    reply.fill(0);
    // In network mode the first ReadReply closes the connection, so a second pass fails here: over
    // TCP only the first reply can match.
    if (!link.ReadReply(reply)) return false;
    if (tagged(reply)) return true;
  }
  // The last reply counts as the one looked for all the same.
  return true;
}

FindOutcome SetupWorkflow::findDevice() {
  std::string localIp = readLocalDriverIp();
  view_.enable(kIdLocalIpField, false);
  CSetupLink link;
  openLink(link);
  // Not ready covers both a failed USB lookup and a failed TCP probe; only this case shows a
  // message box before the dialog is reset.
  if (!link.ready()) {
    view_.showMessage(texts::notConnected());
    resetDialog(texts::notConnected());
    return FindOutcome::NotConnected;
  }
  ReplyBuffer reply{};
  // A failed send, a failed read or a read that ends early resets the dialog with no message box.
  if (!link.SendCommand(checkIpCommand()) || !readTagged(link, reply, isAddressReply)) {
    resetDialog(texts::communicationError());
    return FindOutcome::CommunicationError;
  }
  view_.setText(kIdStatusLine, texts::connected());
  AddressReply addresses = parseAddressReply(reply);
  showAddresses(addresses);
  readMac(link);
  compareLocalIp(localIp, dotted(addresses.ip));
  enableDeviceArea(true);
  return FindOutcome::Read;
}

void SetupWorkflow::showAddresses(const AddressReply& addresses) {
  view_.setText(kIdCurrentIp, texts::currentIpLabel() + dotted(addresses.ip));
  view_.setAddress(kIdIpField, addresses.ip);
  view_.setText(kIdCurrentMask, texts::currentMaskLabel() + dotted(addresses.mask));
  view_.setAddress(kIdMaskField, addresses.mask);
  view_.setText(kIdCurrentGateway, texts::currentGatewayLabel() + dotted(addresses.gateway));
  view_.setAddress(kIdGatewayField, addresses.gateway);
}

// A MAC address that cannot be read is not reported: the line keeps its text.
void SetupWorkflow::readMac(CSetupLink& link) {
  if (!link.SendCommand(checkMacCommand())) return;
  ReplyBuffer reply{};
  if (!readTagged(link, reply, isMacReply)) return;
  view_.setText(kIdMac, texts::macLabel() + macText(reply));
}

// The comparison is exact text: 192.168.001.020 is not 192.168.1.20.
void SetupWorkflow::compareLocalIp(const std::string& localIp, const std::string& printerIp) {
  if (localIp.empty()) {
    view_.showMessage(texts::driverNotInstalled());
    return;
  }
  view_.setAddressText(kIdLocalIpField, localIp);
  if (localIp != printerIp) view_.showMessage(texts::addressMismatch());
}

SaveOutcome SetupWorkflow::saveSettings(SaveCheck* check) {
  CSetupLink link;
  openLink(link);
  if (!link.ready()) {
    view_.setText(kIdStatusLine, texts::notConnected());
    setBareLabels();
    leaveReadState();
    return SaveOutcome::NotConnected;
  }
  AddressReply wanted{view_.address(kIdIpField), view_.address(kIdMaskField),
                      view_.address(kIdGatewayField)};
  // Asked only now, so that a Yes is never followed by "no printer".
  if (!settingsAccepted(wanted.ip, wanted.mask, wanted.gateway)) return SaveOutcome::Declined;
  view_.setText(kIdCurrentIp, texts::currentIpLabel() + dotted(wanted.ip));
  view_.setText(kIdCurrentMask, texts::currentMaskLabel() + dotted(wanted.mask));
  view_.setText(kIdCurrentGateway, texts::currentGatewayLabel() + dotted(wanted.gateway));
  // The dotted text of the new IP is kept to become the local driver IP, but it is written only
  // once the send has succeeded.
  std::string newLocalIp = view_.addressText(kIdIpField);
  bool sent = link.SendCommand(setIpCommand(wanted.ip, wanted.mask, wanted.gateway));
  // The printer's answer to the set command is read and not evaluated.
  if (link.mode() == LinkMode::Network) {
    ReplyBuffer discarded{};
    // Reading also closes this command's connection; its result is ignored, so a missing answer
    // does not turn a sent command into a failure.
    link.ReadReply(discarded);
  }
  if (!sent) {
    view_.setText(kIdStatusLine, texts::saveFailed());
    setBareLabels();
    leaveReadState();
    return SaveOutcome::NotSent;
  }
  view_.setText(kIdStatusLine, texts::saveSucceeded());
  // From here on ConnectTcp goes to the new address, which is what checkSaved relies on.
  platform::profile::writeProfileString(kProfileSection, kLocalIpKey, newLocalIp);
  leaveReadState();
  SaveCheck checked = checkSaved(link.mode(), wanted);
  if (check != nullptr) *check = checked;
  return SaveOutcome::Sent;
}

void SetupWorkflow::leaveReadState() {
  for (int field : kAddressFields) view_.clearAddress(field);
  enableDeviceArea(false);
}

bool SetupWorkflow::settingsAccepted(const Octets& ip, const Octets& mask, const Octets& gateway) {
  auto problems = checkSettings(ip, mask, gateway);
  if (problems.empty()) return true;
  std::string question = texts::sendAnywayIntro();
  // Each problem becomes one line after the intro, joined with CRLF, and the question closes the
  // box text.
  for (auto problem : problems) question += "\r\n" + problemText(problem);
  question += "\r\n" + texts::sendAnywayQuestion();
  return view_.confirm(question);
}

SaveCheck SetupWorkflow::checkSaved(LinkMode mode, const AddressReply& sent) {
  CSetupLink link;
  link.setMode(mode);
  // Over TCP the link goes to the local driver IP, now the new address.
  bool reached = mode == LinkMode::Usb ? link.FindUsbDevice() : link.ConnectTcp();
  if (mode == LinkMode::Network) link.closeConnection();
  ReplyBuffer reply{};
  // The tag is tested again because readTagged also returns true after 51 untagged replies.
  bool answered = reached && link.SendCommand(checkIpCommand()) &&
                  readTagged(link, reply, isAddressReply) && isAddressReply(reply);
  SaveCheck outcome = SaveCheck::Confirmed;
  std::string line = texts::checkConfirmed();
  // A failed USB lookup leaves reached false but counts as NoAnswer below, since Unreachable is
  // reported only for TCP.
  if (!reached && mode == LinkMode::Network) {
    outcome = SaveCheck::Unreachable;
    line = texts::checkUnreachable() + dotted(sent.ip);
  } else if (!answered) {
    outcome = SaveCheck::NoAnswer;
    line = texts::checkNoAnswer();
  } else if (AddressReply now = parseAddressReply(reply); now != sent) {
    outcome = SaveCheck::Differs;
    line = texts::checkDiffers() + dotted(now.ip) + " / " + dotted(now.mask) + " / " +
           dotted(now.gateway);
  }
  view_.showSaveCheck(line);
  return outcome;
}

void SetupWorkflow::queryLocalIp() {
  std::string localIp = readLocalDriverIp();
  if (!localIp.empty()) {
    view_.setAddressText(kIdLocalIpField, localIp);
  } else {
    view_.showMessage(texts::driverNotInstalled());
  }
  // The field is disabled whether or not an address was found, so the user cannot edit it.
  view_.enable(kIdLocalIpField, false);
}

// Unlike leaveReadState, this also sets the status line and strips the addresses from the labels.
void SetupWorkflow::resetDialog(const std::string& status) {
  view_.setText(kIdStatusLine, status);
  setBareLabels();
  for (int field : kAddressFields) view_.clearAddress(field);
  enableDeviceArea(false);
}

void SetupWorkflow::setBareLabels() {
  view_.setText(kIdMac, texts::macLabel());
  view_.setText(kIdCurrentIp, texts::currentIpLabel());
  view_.setText(kIdCurrentMask, texts::currentMaskLabel());
  view_.setText(kIdCurrentGateway, texts::currentGatewayLabel());
}

void SetupWorkflow::enableDeviceArea(bool enabled) {
  for (int control : kDeviceArea) view_.enable(control, enabled);
}

}  // namespace netsetup
