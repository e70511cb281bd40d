// Address fields on the headless host: what the user may type and what the
// dialog reads back, by the rules of ui/dialog_template.h.
#include <gtest/gtest.h>

#include <sstream>

#include "ui/headless_host.h"

namespace {

using platform::ui::ControlKind;

// Every handler has no effect; these tests check only what dispatch returns and what the field
// reads.
class Events final : public platform::ui::WindowEvents {
 public:
  void onInitDialog() override {}
  void onCommand(int) override {}
  void onTimerDue(int) override {}
  void onClose() override {}
  void onSystemCommand(int) override {}
  void onMinimised() override {}
  void onRestored() override {}
  void onKey(platform::ui::DialogKey) override {}
  void onIconClick(int, platform::ui::IconClick) override {}
  void onDrawItem(int, platform::ui::Painter&, const platform::ui::Rect&) override {}
  std::optional<platform::ui::Rgb> onControlColour(int) override { return std::nullopt; }
  void onDestroy() override {}
};

// line is one command given to the headless host's dispatch, accepted is what dispatch must
// return, and reads is field 1003's text afterwards.
struct TypeCase {
  const char* name;
  const char* line;
  bool accepted;
  const char* reads;
};

class HeadlessAddressField : public ::testing::TestWithParam<TypeCase> {
 protected:
  void SetUp() override {
    // Field 1004 differs from 1003 in two flags and is the one the disabled-field case types into;
    // nothing else sits at id 9.
    dialog.controls = {{1003, ControlKind::AddressField, {1, 1, 100, 15}, "", true, true, true, true},
                       {1004, ControlKind::AddressField, {1, 20, 100, 15}, "", true, false, true, false}};
    window = host.createWindow(dialog, events);
    // A known starting value makes every refused line visible as an unchanged 10.0.0.1.
    window->setControlText(1003, "10.0.0.1");
    window->show(platform::ui::ShowMode::Normal);
  }
  platform::ui::DialogTemplate dialog{1, "f", {120, 40}, "MS Shell Dlg", 8, false, false, {}, {}};
  std::ostringstream out;
  // The host's output goes to out, which each failing check prints.
  platform::ui::HeadlessHost host{{-1, &out, nullptr, nullptr}};
  Events events;
  std::unique_ptr<platform::ui::HostWindow> window;
};

TEST_P(HeadlessAddressField, TypedOctets) {
  // dispatch's result must match whether the line was accepted; the field's text then shows
  // whether the change was applied or left as it was.
  EXPECT_EQ(host.dispatch(GetParam().line), GetParam().accepted) << out.str();
  EXPECT_EQ(window->controlText(1003), GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeadlessAddressField,
    ::testing::Values(TypeCase{"FourOctets", "type 1003 192.168.1.20", true, "192.168.1.20"},
                      TypeCase{"BlankOctetReadsAs0", "type 1003 192.168..20", true, "192.168.0.20"},
                      TypeCase{"AllBlank", "type 1003 ...", true, "0.0.0.0"},
                      TypeCase{"Refuses256", "type 1003 192.168.1.256", false, "10.0.0.1"},
                      TypeCase{"RefusesLetters", "type 1003 192.x.1.2", false, "10.0.0.1"},
                      TypeCase{"RefusesFiveParts", "type 1003 1.2.3.4.5", false, "10.0.0.1"},
                      TypeCase{"RefusesADisabledField", "type 1004 1.2.3.4", false, "10.0.0.1"},
                      TypeCase{"RefusesAStaticOrUnknownId", "type 9 1.2.3.4", false, "10.0.0.1"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HeadlessAddressText, SettingClampsAndKeepsBlanks) {
  platform::ui::DialogTemplate dialog{1, "f", {120, 40}, "MS Shell Dlg", 8, false, false, {}, {}};
  dialog.controls = {{1003, ControlKind::AddressField, {1, 1, 100, 15}, "", true, true, true, true}};
  std::ostringstream out;
  platform::ui::HeadlessHost host{{-1, &out, nullptr, nullptr}};
  Events events;
  auto window = host.createWindow(dialog, events);
  // A field created with no text reads as all zeros.
  EXPECT_EQ(window->controlText(1003), "0.0.0.0") << "created blank";
  // Leading zeros are dropped, so 001 reads 1 and 020 reads 20.
  window->setControlText(1003, "192.168.001.020");
  EXPECT_EQ(window->controlText(1003), "192.168.1.20");
  // Setting clamps instead of refusing, so 300 becomes 255, and the two missing octets read as 0.
  window->setControlText(1003, "300.1");
  EXPECT_EQ(window->controlText(1003), "255.1.0.0");
}

}  // namespace
