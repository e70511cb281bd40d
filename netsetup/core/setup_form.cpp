// The headless controls of dialog 102.
#include "netsetup/core/setup_form.h"

#include "netsetup/core/setup_texts.h"

namespace netsetup {

// The address fields 1003-1005 are left out of enabled_ and so read as enabled until initDialog
// turns them off; the four fields are created here so that the const field(), which uses at(),
// finds them.
SetupForm::SetupForm() {
  texts_ = {{kIdStatusLine, texts::welcome()},
            {kIdCurrentIp, texts::currentIpLabel()},
            {kIdCurrentMask, texts::currentMaskLabel()},
            {kIdCurrentGateway, texts::currentGatewayLabel()},
            {kIdMac, texts::macLabel()}};
  for (int control : {kIdSave, kIdIpLabel, kIdMaskLabel, kIdGatewayLabel, kIdCurrentIp,
                      kIdCurrentMask, kIdCurrentGateway, kIdMac, kIdLocalIpLabel}) {
    enabled_[control] = false;
  }
  for (int field : {kIdIpField, kIdMaskField, kIdGatewayField, kIdLocalIpField}) {
    fields_[field] = AddressField();
  }
}

void SetupForm::showMessage(const std::string& text) {
  // Without a handler the message is dropped.
  if (onMessage_) onMessage_(text);
}

void SetupForm::showSaveCheck(const std::string& line) {
  if (onSaveCheck_) onSaveCheck_(line);
}

// With no handler given, every question is answered No.
bool SetupForm::confirm(const std::string& text) { return onConfirm_ && onConfirm_(text); }

std::string SetupForm::text(int control) const {
  auto it = texts_.find(control);
  return it == texts_.end() ? std::string() : it->second;
}

bool SetupForm::enabled(int control) const {
  auto it = enabled_.find(control);
  return it == enabled_.end() || it->second;
}

}  // namespace netsetup
