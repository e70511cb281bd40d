// The input side of a save: the address field's octets and text, the
// checks of new settings, and the addresses on lan_setter's command line.
#include <gtest/gtest.h>

#include <set>

#include "net/ipv4.h"
#include "netsetup/core/address_field.h"
#include "netsetup/core/scripted_run.h"
#include "netsetup/core/settings_check.h"
#include "tests/support/case_names.h"

namespace netsetup_test {
namespace {

using netsetup::AddressField;
using netsetup::SettingsProblem;

// Dereferences the parse without a check, so only well-formed dotted text may be passed; every
// call below passes such text.
netsetup::Octets octets(const char* dotted) {
  return platform::net::parseInetAddr(dotted)->octets();
}

TEST(AddressField, BlankOctetsReadAsZero) {
  AddressField field;
  EXPECT_TRUE(field.blank());
  EXPECT_EQ(field.text(), "0.0.0.0");
  field.set({10, 1, 2, 3});
  field.setField(1, std::nullopt);
  EXPECT_EQ(field.octets(), (netsetup::Octets{10, 0, 2, 3}));
  EXPECT_EQ(field.text(), "10.0.2.3");
  field.clear();
  EXPECT_TRUE(field.blank());
}

// setText reads each dotted part as decimal, so 001 is 1 and 020 is 20. It clamps a part over 255
// to 255. A part that is not a number, or is absent, stays blank. Empty text leaves all four
// fields blank.
TEST(AddressField, DottedTextFillsTheFieldsAsDecimalParts) {
  AddressField field;
  field.setText("192.168.001.020");
  EXPECT_EQ(field.text(), "192.168.1.20");
  field.setText("192.168.1.300");  // the control holds each field to 0-255
  EXPECT_EQ(field.text(), "192.168.1.255");
  field.setText("10.x.3");         // what is not a number stays blank
  EXPECT_EQ(field.text(), "10.0.3.0");
  field.setText("");
  EXPECT_TRUE(field.blank());
}

// One row of the table: the dotted texts of the three settings, and the problems checkSettings
// must return for them in that order.
struct CheckCase {
  std::string what;
  const char* ip;
  const char* mask;
  const char* gateway;
  std::vector<SettingsProblem> problems;
};

std::vector<CheckCase> checkCases() {
  using P = SettingsProblem;
  return {
      {"sound settings", "192.168.1.20", "255.255.255.0", "192.168.1.1", {}},
      {"sound 16 bit subnet", "172.16.5.4", "255.255.0.0", "172.16.0.1", {}},
      {"sound 8 bit subnet", "10.0.0.5", "255.0.0.0", "10.0.0.1", {}},
      // The mask.
      {"mask with a hole", "192.168.1.20", "255.0.255.0", "192.168.1.1", {P::MaskNotContiguous}},
      {"mask with a stray low bit", "192.168.1.20", "255.255.255.1", "192.168.1.1",
       {P::MaskNotContiguous, P::GatewayOutsideSubnet}},
      {"mask of 7 bits", "10.0.0.5", "254.0.0.0", "10.0.0.1", {P::MaskTooShort}},
      {"mask of no bits", "10.0.0.5", "0.0.0.0", "10.0.0.1", {P::MaskTooShort}},
      // The address.
      {"network address", "192.168.1.0", "255.255.255.0", "192.168.1.1", {P::AddressIsNetwork}},
      {"broadcast address", "10.255.255.255", "255.0.0.0", "10.0.0.1", {P::AddressIsBroadcast}},
      {"zero address", "0.0.0.0", "255.255.255.0", "0.0.0.1",
       {P::AddressUnusable, P::GatewayUnusable}},
      {"address in 0.0.0.0/8", "0.1.2.3", "255.255.255.0", "0.0.0.0", {P::AddressUnusable}},
      {"multicast address", "239.1.2.3", "255.0.0.0", "0.0.0.0", {P::AddressUnusable}},
      {"reserved address", "240.0.0.5", "255.255.255.0", "0.0.0.0", {P::AddressUnusable}},
      {"all ones address", "255.255.255.255", "255.255.255.0", "0.0.0.0", {P::AddressUnusable}},
      // The gateway.
      {"no gateway", "192.168.1.20", "255.255.255.0", "0.0.0.0", {}},
      {"gateway elsewhere", "192.168.1.20", "255.255.255.0", "192.168.2.1",
       {P::GatewayOutsideSubnet}},
      {"gateway equal to the address", "192.168.1.20", "255.255.255.0", "192.168.1.20",
       {P::GatewayIsAddress}},
      {"gateway at the network address", "192.168.1.20", "255.255.255.0", "192.168.1.0",
       {P::GatewayIsNetwork}},
      {"gateway at the broadcast address", "192.168.1.20", "255.255.255.0", "192.168.1.255",
       {P::GatewayIsBroadcast}},
      {"gateway in 0.0.0.0/8", "192.168.1.20", "255.255.255.0", "0.0.0.1",
       {P::GatewayUnusable, P::GatewayOutsideSubnet}},
      {"multicast gateway", "192.168.1.20", "255.255.255.0", "224.0.0.1",
       {P::GatewayUnusable, P::GatewayOutsideSubnet}},
      {"all ones gateway", "192.168.1.20", "255.255.255.0", "255.255.255.255",
       {P::GatewayUnusable, P::GatewayOutsideSubnet}},
      {"network address and broadcast gateway", "192.168.1.0", "255.255.255.0", "192.168.1.255",
       {P::AddressIsNetwork, P::GatewayIsBroadcast}},
      // The smallest subnets.
      {"30 bit subnet, gateway at its broadcast", "10.0.0.1", "255.255.255.252", "10.0.0.3",
       {P::GatewayIsBroadcast}},
      {"31 bit subnet has no network or broadcast", "10.0.0.0", "255.255.255.254", "10.0.0.1", {}},
      {"31 bit subnet, the other end as gateway", "10.0.0.1", "255.255.255.254", "10.0.0.0", {}},
      {"31 bit subnet, gateway elsewhere", "10.0.0.1", "255.255.255.254", "10.0.0.2",
       {P::GatewayOutsideSubnet}},
      {"32 bit subnet without gateway", "10.0.0.1", "255.255.255.255", "0.0.0.0", {}},
      {"32 bit subnet, gateway equal to the address", "10.0.0.1", "255.255.255.255", "10.0.0.1",
       {P::GatewayIsAddress}},
      {"32 bit subnet, gateway elsewhere", "10.0.0.1", "255.255.255.255", "10.0.0.2",
       {P::GatewayOutsideSubnet}},
  };
}

class CheckSettings : public ::testing::TestWithParam<CheckCase> {};

// Compares whole vectors, so a missing problem, an extra one or a change of order each fail the
// case.
TEST_P(CheckSettings, FindsWhatANetworkEngineerWould) {
  const auto& c = GetParam();
  EXPECT_EQ(netsetup::checkSettings(octets(c.ip), octets(c.mask), octets(c.gateway)), c.problems);
}

INSTANTIATE_TEST_SUITE_P(Settings, CheckSettings, ::testing::ValuesIn(checkCases()),
                         testing_support::CaseNameFrom<&CheckCase::what>{});

// Walks the enumerators by number from 0 up to GatewayIsBroadcast. It therefore covers a problem
// only if the values run from 0 without gaps and none comes after GatewayIsBroadcast. The set's
// size equal to that count shows that no two problems share a text.
TEST(CheckSettings, EveryProblemHasALineOfItsOwn) {
  std::set<std::string> lines;
  for (int p = 0; p <= static_cast<int>(SettingsProblem::GatewayIsBroadcast); ++p) {
    std::string line = netsetup::problemText(static_cast<SettingsProblem>(p));
    EXPECT_FALSE(line.empty()) << p;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << p;
    lines.insert(line);
  }
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(SettingsProblem::GatewayIsBroadcast) + 1);
}

TEST(FieldArgument, TakesFourPartsEachBlankOrAnOctet) {
  EXPECT_EQ(netsetup::parseFieldArgument("192.168.1.20")->text(), "192.168.1.20");
  auto blank = netsetup::parseFieldArgument("192.168..20");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->text(), "192.168.0.20");
  EXPECT_FALSE(blank->blank());
  EXPECT_TRUE(netsetup::parseFieldArgument("...")->blank());
  for (const char* bad : {"192.168.1.300", "192.168.1", "1.2.3.4.5", "0x1.2.3.4", "1.2.3.-4",
                          "1.2.3.0004", "", "a.b.c.d"}) {
    EXPECT_FALSE(netsetup::parseFieldArgument(bad)) << bad;
  }
}

// All calls share one error string. The last check sees only the message left by the last refused
// list, the one ending in the unknown --fast.
TEST(Arguments, NameTheRunOrAreAUsageError) {
  std::string error;
  using Args = std::vector<std::string_view>;
  EXPECT_EQ(netsetup::parseArguments(Args{}, error)->kind, netsetup::RunKind::Dialog);
  EXPECT_EQ(netsetup::parseArguments(Args{"--find"}, error)->kind, netsetup::RunKind::Find);
  // --save takes exactly three addresses, the address, the mask and the gateway. One address
  // alone, or a gateway part of 400, is refused, and --force is accepted only after a complete
  // --save, never alone.
  auto save = netsetup::parseArguments(Args{"--save", "10.0.0.5", "255.0.0.0", "10.0.0.1"}, error);
  ASSERT_TRUE(save);
  EXPECT_EQ(save->kind, netsetup::RunKind::Save);
  EXPECT_FALSE(save->force);
  EXPECT_EQ(save->gateway.text(), "10.0.0.1");
  auto forced = netsetup::parseArguments(
      Args{"--save", "10.0.0.5", "255.0.0.0", "10.0.0.1", "--force"}, error);
  EXPECT_TRUE(forced && forced->force);
  for (const Args& bad : {Args{"--find", "x"}, Args{"--save", "1.2.3.4"}, Args{"--force"},
                          Args{"--save", "1.2.3.4", "255.0.0.0", "1.2.3.400"},
                          Args{"--save", "1.2.3.4", "255.0.0.0", "1.2.3.1", "--fast"}}) {
    EXPECT_FALSE(netsetup::parseArguments(bad, error)) << bad.size();
  }
  EXPECT_EQ(error, "unknown arguments");
}

}  // namespace
}  // namespace netsetup_test
