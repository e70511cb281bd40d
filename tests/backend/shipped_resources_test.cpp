// The resource texts shipped with the programs (packaging/QZ3317VT_RES.DAT),
// read as the status window reads them: every status name of the table
// has a title, a code line and instructions, all in code page 936, and the
// consumables web site is set.
#include <gtest/gtest.h>

#include "monitor/core/status_table.h"
#include "profile/profile.h"
#include "text/codepage.h"

namespace {

const std::filesystem::path kShipped = QZ_SHIPPED_RESOURCES;

std::string read(const std::string& key) {
  return platform::profile::getString(kShipped, "FW_MSG", key, "", 256);
}

// Code page 936 text that converts without a replacement character.
bool cleanAnsi(const std::string& text) {
  return platform::text::utf8ToAnsi(platform::text::ansiToUtf8(text)) == text;
}

TEST(ShippedResourceTexts, EveryStatusNameHasATitleACodeLineAndInstructions) {
  for (const auto& row : monitor::kStatusTable) {
    std::string name(row.name);
    EXPECT_FALSE(read(name).empty()) << name;
    EXPECT_EQ(read(name + "c2").find("%s"), read(name + "c2").rfind("%s")) << name;
    EXPECT_NE(read(name + "c2").find("%s"), std::string::npos) << name;
    EXPECT_FALSE(read(name + "i1").empty()) << name;
    for (const auto& key : {name, name + "c2", name + "i1", name + "i2"}) {
      EXPECT_TRUE(cleanAnsi(read(key))) << key;
      EXPECT_LT(read(key).size(), 255U) << key;
    }
  }
  // A jam says what to do in Chinese: the title of V_JAM_TRAY1.
  EXPECT_EQ(platform::text::ansiToUtf8(read("V_JAM_TRAY1")), "纸盒1卡纸");
}

TEST(ShippedResourceTexts, TheConsumablesWebSiteAndTheBatchFailureBoxAreSet) {
  EXPECT_NE(platform::profile::getString(kShipped, "WEBSITE", "current", "", 260).find("https://"),
            std::string::npos);
  EXPECT_FALSE(read("msgCode").empty());
  EXPECT_FALSE(read("msgCodei1").empty());
}

}  // namespace
