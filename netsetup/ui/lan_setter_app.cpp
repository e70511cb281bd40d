// The setup tool's start-up.
#include "netsetup/ui/lan_setter_app.h"

#include "netsetup/ui/lan_setter_dlg.h"

namespace netsetup {

bool Clan_setterApp::InitInstance() {
  Clan_setterDlg dialog(host_);
  dialog.doModal();
  return false;
}

}  // namespace netsetup
