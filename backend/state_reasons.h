// What a status code of the printer says to CUPS: printer-state-reasons.
//
// Every code of the monitor's status table gives one vendor reason that
// carries it whole, "qz3317vt-status-<code>-<kind>" with the kind of its
// row ("error", "warning", "report" for a normal row), so no code is lost
// on the way to the bridge. Codes whose state an IPP keyword names also
// give that keyword with its severity ("media-jam-error" for every jam,
// "toner-low-report", ...), which any Linux desktop shows. Codes outside
// the table give nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// The IPP keyword, with severity, for a code; nothing when none fits.
std::optional<std::string_view> standardReason(std::int32_t code);

// The vendor reason for a code of the status table; nothing for others.
std::optional<std::string> vendorReason(std::int32_t code);

// All reasons of a set of codes, in a stable order.
std::set<std::string> reasonsFor(const std::vector<std::int32_t>& codes);

// Whether a code is an error of the status table: the job waits while the
// printer reports one.
bool isError(std::int32_t code);

// The reasons this backend has reported, and the STATE lines that bring
// CUPS from them to a new set: "STATE: +a,b" for the new ones and
// "STATE: -c" for the ones gone (either line only when it has reasons).
class ReasonTracker {
 public:
  std::vector<std::string> update(const std::set<std::string>& reasons);
  const std::set<std::string>& reported() const { return reported_; }

 private:
  std::set<std::string> reported_;
};

}  // namespace backend
