// The setup tool's dialog templates: dialog 102 (the setup dialog) and
// dialog 100 (the about box), with their captions, fonts and controls, the
// text of the system menu's about item, and icon 129: the setup dialog's
// big and small window icon and the picture of the about box.
#pragma once

#include <string>

#include "ui/dialog_template.h"

namespace netsetup {

inline constexpr int kSetupDialogId = 102;
inline constexpr int kAboutDialogId = 100;
// The control id of controls the dialog never addresses (the group boxes,
// the about box's text).
inline constexpr int kIdStatic = -1;
// Icon 129, and the about box's owner-drawn control that shows it.
inline constexpr int kIconId = 129;
inline constexpr int kIdAboutIcon = 1100;
// The about item of the system menu; its command id with the low four bits
// masked off.
inline constexpr int kIdAboutCommand = 0x0010;

const platform::ui::DialogTemplate& setupDialogTemplate();
const platform::ui::DialogTemplate& aboutDialogTemplate();
// String 101, UTF-8.
const std::string& aboutItemText();
// Icon 129 as 32 x 32 pixels; a desktop host draws its designed icon of
// the same id instead.
const platform::ui::Image& iconImage();

}  // namespace netsetup
