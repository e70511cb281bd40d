// The setup dialog and the about box on the dialog framework.
#include "netsetup/ui/lan_setter_dlg.h"

#include "netsetup/core/address_field.h"
#include "netsetup/ui/setup_resources.h"
#include "netsetup/core/setup_texts.h"
#include "text/codepage.h"

namespace netsetup {

using platform::ui::MessageBoxRequest;
using platform::ui::MessageIcon;

namespace {

MessageBoxRequest warningBox(const std::string& text) {
  return {platform::text::ansiToUtf8(texts::caption()), platform::text::ansiToUtf8(text),
          MessageIcon::None};
}

}  // namespace

CAboutDlg::CAboutDlg(platform::ui::Host& host) : Dialog(aboutDialogTemplate(), host) {}

void CAboutDlg::onDrawItem(int controlId, platform::ui::Painter& painter,
                           const platform::ui::Rect& item) {
  if (controlId == kIdAboutIcon) painter.drawImage(iconImage(), item);
}

Clan_setterDlg::Clan_setterDlg(platform::ui::Host& host)
    : Dialog(setupDialogTemplate(), host), host_(host) {}

void Clan_setterDlg::onInitDialog() {
  Dialog::onInitDialog();
  workflow_.initDialog();
  // The big and the small icon; a host without images keeps its own.
  setIcon(kIconId);
}

void Clan_setterDlg::onControlCommand(int id) {
  switch (id) {
    // Both wait on the printer, up to 5 s for each TCP exchange.
    case kIdFind:
      runBusy([this] { workflow_.findDevice(); });
      break;
    case kIdSave:
      runBusy([this] { workflow_.saveSettings(); });
      break;
    case kIdQueryLocalIp:
      workflow_.queryLocalIp();
      break;
    default:
      break;
  }
}

void Clan_setterDlg::onSystemCommand(int id) {
  // System command ids keep their low four bits for the system's own use.
  if ((id & ~0xF) != kIdAboutCommand) return;
  CAboutDlg about(host_);
  about.doModal();
}

void Clan_setterDlg::setText(int control, const std::string& text) {
  onWindowThread([&] { setItemText(control, platform::text::ansiToUtf8(text)); });
}

void Clan_setterDlg::enable(int control, bool enabled) {
  onWindowThread([&] { enableControl(control, enabled); });
}

void Clan_setterDlg::setAddressText(int field, const std::string& text) {
  onWindowThread([&] { setItemText(field, text); });
}

Octets Clan_setterDlg::address(int field) {
  AddressField value;
  value.setText(addressText(field));
  return value.octets();
}

std::string Clan_setterDlg::addressText(int field) {
  std::string text;
  onWindowThread([&] { text = itemText(field); });
  return text;
}

void Clan_setterDlg::showMessage(const std::string& text) {
  onWindowThread([&] { messageBox(warningBox(text)); });
}

bool Clan_setterDlg::confirm(const std::string& text) {
  bool yes = false;
  onWindowThread([&] { yes = askYesNo(warningBox(text)); });
  return yes;
}

}  // namespace netsetup
