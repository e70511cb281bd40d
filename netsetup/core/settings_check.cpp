// The checks of new network settings: one table of rules.
#include "netsetup/core/settings_check.h"

#include <array>
#include <bit>
#include <cstdint>

#include "net/ipv4.h"
#include "text/codepage.h"

namespace netsetup {

namespace {

struct Settings {
  std::uint32_t address;
  std::uint32_t mask;
  std::uint32_t gateway;
};

// Ones from the top, then zeros only: the host bits are all ones at the
// bottom, so adding one to them carries through every one of them.
bool contiguous(std::uint32_t mask) {
  std::uint32_t hostBits = ~mask;
  return (hostBits & (hostBits + 1)) == 0;
}

// 0.0.0.0/8 ("this network"), 224.0.0.0/4 (multicast) and 240.0.0.0/4
// (reserved, with the broadcast 255.255.255.255): no host may have them.
bool unusable(std::uint32_t address) {
  std::uint32_t top = address >> 24;
  return top == 0 || top >= 224;
}

// Subnets of /31 and /32 have no network and no broadcast address.
bool hasHostRange(const Settings& s) { return contiguous(s.mask) && std::popcount(s.mask) <= 30; }

bool isNetwork(std::uint32_t address, const Settings& s) {
  return hasHostRange(s) && (address & ~s.mask) == 0;
}

bool isBroadcast(std::uint32_t address, const Settings& s) {
  return hasHostRange(s) && (address & ~s.mask) == ~s.mask;
}

bool hasGateway(const Settings& s) { return s.gateway != 0; }

bool gatewayInSubnet(const Settings& s) { return (s.gateway & s.mask) == (s.address & s.mask); }

// A gateway whose place in the subnet is worth a look: usable, not the
// address itself, and inside the subnet.
bool ordinaryGateway(const Settings& s) {
  return hasGateway(s) && !unusable(s.gateway) && s.gateway != s.address && gatewayInSubnet(s);
}

struct Rule {
  SettingsProblem problem;
  bool (*applies)(const Settings&);
  const char* text;  // UTF-8
};

constexpr std::array kRules{
    Rule{SettingsProblem::MaskNotContiguous, [](const Settings& s) { return !contiguous(s.mask); },
         "子网掩码不连续"},
    Rule{SettingsProblem::MaskTooShort,
         [](const Settings& s) { return contiguous(s.mask) && std::popcount(s.mask) < 8; },
         "子网掩码短于8位"},
    Rule{SettingsProblem::AddressUnusable, [](const Settings& s) { return unusable(s.address); },
         "IP地址属于0.0.0.0/8、组播（224.0.0.0/4）或保留（240.0.0.0/4）地址"},
    Rule{SettingsProblem::AddressIsNetwork,
         [](const Settings& s) { return !unusable(s.address) && isNetwork(s.address, s); },
         "IP地址是子网的网络地址"},
    Rule{SettingsProblem::AddressIsBroadcast,
         [](const Settings& s) { return !unusable(s.address) && isBroadcast(s.address, s); },
         "IP地址是子网的广播地址"},
    Rule{SettingsProblem::GatewayUnusable,
         [](const Settings& s) { return hasGateway(s) && unusable(s.gateway); },
         "默认网关属于0.0.0.0/8、组播（224.0.0.0/4）或保留（240.0.0.0/4）地址"},
    Rule{SettingsProblem::GatewayIsAddress,
         [](const Settings& s) { return hasGateway(s) && s.gateway == s.address; },
         "默认网关与IP地址相同"},
    Rule{SettingsProblem::GatewayOutsideSubnet,
         [](const Settings& s) { return hasGateway(s) && !gatewayInSubnet(s); },
         "默认网关不在IP地址的子网内"},
    Rule{SettingsProblem::GatewayIsNetwork,
         [](const Settings& s) { return ordinaryGateway(s) && isNetwork(s.gateway, s); },
         "默认网关是子网的网络地址"},
    Rule{SettingsProblem::GatewayIsBroadcast,
         [](const Settings& s) { return ordinaryGateway(s) && isBroadcast(s.gateway, s); },
         "默认网关是子网的广播地址"},
};

std::uint32_t valueOf(const Octets& octets) {
  return platform::net::Ipv4Address::fromOctets(octets).value;
}

}  // namespace

std::vector<SettingsProblem> checkSettings(const Octets& ip, const Octets& mask,
                                           const Octets& gateway) {
  Settings settings{valueOf(ip), valueOf(mask), valueOf(gateway)};
  std::vector<SettingsProblem> problems;
  for (const auto& rule : kRules) {
    if (rule.applies(settings)) problems.push_back(rule.problem);
  }
  return problems;
}

std::string problemText(SettingsProblem problem) {
  for (const auto& rule : kRules) {
    if (rule.problem == problem) return platform::text::utf8ToAnsi(rule.text);
  }
  return {};
}

}  // namespace netsetup
