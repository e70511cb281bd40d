// Templates the programs hand to the framework: a dialog with its controls,
// a pop-up menu, and images for pictures and icons. A template is plain data
// owned by the program; the framework and the hosts only carry it out.
//
// All texts are UTF-8. In control texts an "&" marks the next character as
// the control's access key ("&&" is a literal "&"); hosts show or ignore the
// mark as their toolkit does, and report texts as they were set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace platform::ui {

enum class ControlKind {
  StaticText,
  GroupBox,
  PushButton,
  DefaultPushButton,  // the button that the Enter key activates
  OwnerDrawnButton,   // drawn by the dialog on each paint request
  AddressField,       // an IPv4 address: four octet fields, each blank or 0-255
};

// The text of an address field is the dotted-decimal rendering of its four
// octets, a blank octet read as 0 ("0.0.0.0" when all are blank). Setting a
// text fills the four fields from its dotted parts: a part above 255 becomes
// 255, as the field enforces the range, and a missing or non-numeric part
// leaves its field blank ("192.168.001.020" shows as 192.168.1.20). Setting
// an empty text blanks all four. The user cannot enter an octet above 255.

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::StaticText;
  Rect units;  // position and size in dialog units
  std::string text;
  bool visible = true;
  bool enabled = true;
  bool tabStop = false;
  bool startsGroup = false;
};

struct MenuItem {
  int commandId = 0;
  std::string text;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The controls are in tab order. The system menu items follow the window's
// own items of its system menu (after a separator); picking one is a system
// command (WindowEvents::onSystemCommand). A desktop whose window manager
// owns that menu offers them in the window's context menu instead.
struct DialogTemplate {
  int id = 0;
  std::string caption;
  Size units;  // client area in dialog units
  std::string fontName;
  int fontPoints = 8;
  bool minimiseBox = false;
  bool contextHelp = false;
  std::vector<ControlTemplate> controls;
  std::vector<MenuItem> systemMenu;
  // The window shows without taking the keyboard focus from the window
  // that has it, so that keys typed for another program never reach it (a
  // status window that pops up by itself). It takes the focus when the
  // user clicks it or the program brings it to the foreground.
  bool showsWithoutActivating = false;
};

// A pop-up menu: its own title (not shown when the menu pops up) and items.
struct MenuTemplate {
  int id = 0;
  std::string title;
  std::vector<MenuItem> items;
};

// A picture or icon in 32-bit 0xAARRGGBB pixels, rows from the top. The id
// names the resource it came from: a host without a screen reports it, and
// a desktop host that carries a designed image of that id draws the designed
// one, so the pixels are what shows where no designed image exists.
struct Image {
  int id = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height
  // What the picture tells, in the program's language, as a screen reader
  // names a control that shows it; empty for one that only decorates.
  std::string description;
};

// `text` without its access key marker, as a screen reader or a
// notification reads it: "&Find" is "Find", while a key letter appended to
// a text of another script names only the key ("继续打印&t" is "继续打印"),
// as does a bracketed one ("打开(&O)" is "打开"); "&&" is an ampersand.
std::string withoutAccessKey(std::string_view text);

}  // namespace platform::ui
