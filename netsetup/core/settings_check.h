// What a network engineer checks before new settings go to the printer.
// The printer itself takes any octets; these checks only decide whether the
// user is asked first. The rules are one table (settings_check.cpp), in the
// order of the enumeration:
//   mask         not contiguous; contiguous but shorter than 8 bits
//   address      in 0.0.0.0/8, 224.0.0.0/4 (multicast) or 240.0.0.0/4
//                (255.255.255.255 included); its subnet's network or
//                broadcast address
//   gateway      in those ranges; equal to the address; outside the
//                address's subnet; the subnet's network or broadcast
//                address
// A gateway of 0.0.0.0 means "no gateway" and passes every gateway rule.
// Network and broadcast addresses exist only for a contiguous mask of at
// most 30 bits: /31 and /32 subnets have neither. An address or gateway in
// the unusable ranges is reported as such and not also as a network or
// broadcast address, and a gateway outside the subnet or equal to the
// address is not also its network or broadcast address.
#pragma once

#include <string>
#include <vector>

#include "netsetup/core/setup_commands.h"

namespace netsetup {

enum class SettingsProblem {
  MaskNotContiguous,
  MaskTooShort,
  AddressUnusable,
  AddressIsNetwork,
  AddressIsBroadcast,
  GatewayUnusable,
  GatewayIsAddress,
  GatewayOutsideSubnet,
  GatewayIsNetwork,
  GatewayIsBroadcast,
};

// The problems of the three addresses, in the order of the enumeration.
std::vector<SettingsProblem> checkSettings(const Octets& ip, const Octets& mask,
                                           const Octets& gateway);

// One line naming the problem, in code page 936.
std::string problemText(SettingsProblem problem);

}  // namespace netsetup
