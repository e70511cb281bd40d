// The setup tool's templates as data, texts in UTF-8.
#include "netsetup/ui/setup_resources.h"

#include "netsetup/core/setup_texts.h"

namespace netsetup {

using platform::ui::ControlKind;
using platform::ui::ControlTemplate;
using platform::ui::DialogTemplate;

namespace {

// Builds one control's template. Static texts and group boxes are never focusable; every other
// kind is.
ControlTemplate control(int id, ControlKind kind, platform::ui::Rect units, std::string text,
                        bool visible = true, bool enabled = true) {
  bool focusable = kind != ControlKind::StaticText && kind != ControlKind::GroupBox;
  return {id, kind, units, std::move(text), visible, enabled, focusable, false};
}

// Built once through setupDialogTemplate(). Sizes and positions are in dialog units. OK and the
// local-IP query button are created hidden. The save button and every label start disabled.
DialogTemplate makeSetupDialog() {
  DialogTemplate d;
  d.id = kSetupDialogId;
  d.caption = "QZ3317VT网络打印机参数设置";
  d.units = {351, 213};
  d.fontName = "宋体";
  d.fontPoints = 10;
  using K = ControlKind;
  d.controls = {
      control(kIdOk, K::DefaultPushButton, {277, 153, 44, 14}, "确定", false),
      control(kIdCancel, K::PushButton, {277, 171, 44, 14}, "关闭"),
      control(kIdFind, K::PushButton, {21, 48, 55, 14}, "查找设备"),
      control(kIdSave, K::PushButton, {222, 46, 70, 15}, "保存网络参数设置", true, false),
      control(kIdIpField, K::AddressField, {222, 86, 100, 15}, ""),
      control(kIdMaskField, K::AddressField, {223, 105, 100, 15}, ""),
      control(kIdGatewayField, K::AddressField, {222, 124, 100, 15}, ""),
      control(kIdIpLabel, K::StaticText, {175, 89, 32, 11}, "IP地址：", true, false),
      control(kIdMaskLabel, K::StaticText, {175, 108, 43, 8}, "子网掩码：", true, false),
      control(kIdGatewayLabel, K::StaticText, {175, 126, 43, 8}, "默认网关：", true, false),
      control(kIdStatusLine, K::StaticText, {19, 18, 122, 8}, "欢迎使用QZ3317VT网络打印机"),
      control(kIdCurrentIp, K::StaticText, {20, 90, 133, 8}, "当前IP地址：", true, false),
      control(kIdCurrentMask, K::StaticText, {20, 108, 140, 8}, "当前子网掩码：", true, false),
      control(kIdCurrentGateway, K::StaticText, {20, 126, 147, 8}, "当前默认网关：", true, false),
      control(kIdMac, K::StaticText, {21, 74, 133, 8}, "MAC地址：", true, false),
      control(kIdStatic, K::GroupBox, {17, 34, 320, 108}, "查找设备"),
      control(kIdStatic, K::GroupBox, {16, 153, 163, 35}, "本地驱动IP"),
      control(kIdQueryLocalIp, K::PushButton, {89, 165, 55, 14}, "查询本地IP", false),
      control(kIdLocalIpField, K::AddressField, {67, 166, 99, 16}, ""),
      control(kIdLocalIpLabel, K::StaticText, {23, 170, 37, 11}, "IP地址", true, false),
  };
  // The system menu gets a single about item. Its command id is kIdAboutCommand, which
  // onSystemCommand compares after masking off the low four bits.
  d.systemMenu = {{kIdAboutCommand, aboutItemText()}};
  return d;
}

// The about box uses its own font. Its picture comes from the owner-drawn icon control, which
// CAboutDlg::onDrawItem paints with iconImage().
DialogTemplate makeAboutDialog() {
  DialogTemplate d;
  d.id = kAboutDialogId;
  d.caption = "关于 QZ3317VT网络打印机网络参数设置";
  d.units = {170, 62};
  d.fontName = "MS Shell Dlg";
  d.fontPoints = 9;
  using K = ControlKind;
  // The icon is drawn on each paint, and no tab stop.
  ControlTemplate icon = control(kIdAboutIcon, K::OwnerDrawnButton, {14, 14, 20, 20}, "");
  icon.tabStop = false;
  d.controls = {
      icon,
      control(kIdStatic, K::StaticText, {42, 14, 114, 8}, "QZ3317VT网络打印机参数设置，1.0.1"),
      control(kIdOk, K::DefaultPushButton, {113, 41, 50, 14}, "确定"),
  };
  return d;
}

}  // namespace

// A function-local static, built on the first call and kept for the process's life; C++ makes that
// first construction happen once even when threads race. Callers hold a reference, never a copy.
const DialogTemplate& setupDialogTemplate() {
  static const DialogTemplate dialog = makeSetupDialog();
  return dialog;
}

const DialogTemplate& aboutDialogTemplate() {
  static const DialogTemplate dialog = makeAboutDialog();
  return dialog;
}

// A printer on a blue ground with a network cable below it.
platform::ui::Image drawIcon() {
  constexpr int kSize = 32;
  // Every pixel starts as the ground colour, and the fills below paint rectangles over it in
  // order, so a later fill covers an earlier one.
  platform::ui::Image image{kIconId, kSize, kSize,
                            std::vector<std::uint32_t>(kSize * kSize, 0xFF2060C0u),
                            ""};  // the about box's icon only decorates
  // Paints the half-open rectangle x0 to x1 by y0 to y1, indexed row-major as y * 32 + x. For
  // example, the body's fill(5, 10, 27, 21) colours 22 columns by 11 rows, which is 242 pixels.
  // Coordinates must stay within 0 to 32, or the index leaves the vector.
  auto fill = [&](int x0, int y0, int x1, int y1, std::uint32_t colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) image.pixels[static_cast<std::size_t>(y * kSize + x)] = colour;
  };
  fill(10, 4, 22, 10, 0xFFFFFFFFu);  // sheet
  fill(5, 10, 27, 21, 0xFFB0B0B0u);  // body
  fill(15, 21, 17, 27, 0xFFFFFFFFu); // cable
  fill(8, 27, 24, 29, 0xFFFFFFFFu);  // network
  return image;
}

// Drawn once, on first use, like the templates.
const platform::ui::Image& iconImage() {
  static const platform::ui::Image image = drawIcon();
  return image;
}

// Kept as a static so the system menu entry and any later caller share the same string.
const std::string& aboutItemText() {
  static const std::string text = "关于 QZ3317VT网络打印机参数设置(&A)...";
  return text;
}

}  // namespace netsetup
