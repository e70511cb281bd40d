// The status codes' reasons.
#include "backend/state_reasons.h"

#include <algorithm>
#include <array>

#include "monitor/core/status_table.h"

namespace backend {

namespace {

// A row links one status-table code to one IPP keyword. kStandard is searched linearly, the first
// matching row wins, and one keyword may serve many codes.
struct StandardRow {
  std::int32_t code;
  std::string_view reason;
};

// The codes of the status table that an IPP keyword names; the bridge maps
// each keyword back to a code of the same state.
constexpr std::array<StandardRow, 41> kStandard{{
    {10205, "marker-supply-low-report"},
    {10209, "toner-low-report"},
    {10305, "opc-near-eol-report"},
    {11201, "media-low-report"},
    {11301, "media-low-report"},
    {11401, "media-low-report"},
    {12201, "input-tray-missing-error"},
    {12301, "input-tray-missing-error"},
    {12401, "input-tray-missing-error"},
    {30016, "interpreter-resource-unavailable-error"},
    {40021, "cover-open-error"},
    {40121, "cover-open-error"},
    {40309, "toner-empty-error"},
    {40405, "marker-supply-missing-error"},
    {41001, "media-empty-error"},
    {41201, "media-empty-error"},
    {41301, "media-empty-error"},
    {41401, "media-empty-error"},
    {41901, "media-empty-error"},
    {44102, "media-jam-error"},
    {44113, "media-jam-error"},
    {44114, "media-jam-error"},
    {44115, "media-jam-error"},
    {44116, "media-jam-error"},
    {50001, "offline-report"},
    {60000, "spool-area-full-error"},
    {60003, "fuser-over-temp-error"},
    {60005, "opc-life-over-error"},
    {60021, "cover-open-error"},
    {60030, "other-error"},
    {62123, "media-low-report"},
    {62124, "media-low-report"},
    // A tray that fed no sheet is out of paper; a jam in a tray is a jam.
    {65003, "media-empty-error"},
    {65004, "media-jam-error"},
    {65005, "media-empty-error"},
    {65008, "media-jam-error"},
    {65009, "media-empty-error"},
    // The scanner's states (70004 to 70420) are no printer state; the
    // vendor reason alone carries them.
    {40409, "marker-supply-missing-error"},  // a cartridge it cannot identify
    {60144, "marker-supply-missing-error"},  // a cartridge fault
    {60185, "other-error"},
    {50076, "other-error"},
}};

// A linear search of the monitor's table. It returns a pointer into that static table, or nullptr
// when the code has no row.
const monitor::StatusRow* rowOf(std::int32_t code) {
  auto it = std::find_if(monitor::kStatusTable.begin(), monitor::kStatusTable.end(),
                         [code](const monitor::StatusRow& row) { return row.code == code; });
  return it == monitor::kStatusTable.end() ? nullptr : &*it;
}

std::string_view kindWord(monitor::StatusKind kind) {
  switch (kind) {
    case monitor::StatusKind::Error: return "error";
    case monitor::StatusKind::Warning: return "warning";
    case monitor::StatusKind::Normal: return "report";
  }
  // Reached only by a value outside the three enumerators.
  return "report";
}

// Joins with commas and no leading one, so {"a","b"} gives "a,b" and an empty vector gives "".
std::string joined(const std::vector<std::string>& reasons) {
  std::string text;
  for (const auto& reason : reasons) text += (text.empty() ? "" : ",") + reason;
  return text;
}

}  // namespace

// This does not look at the status table. A code listed in kStandard yields its keyword even if
// rowOf finds no row for it.
std::optional<std::string_view> standardReason(std::int32_t code) {
  auto it = std::find_if(kStandard.begin(), kStandard.end(),
                         [code](const StandardRow& row) { return row.code == code; });
  if (it == kStandard.end()) return std::nullopt;
  return it->reason;
}

std::optional<std::string> vendorReason(std::int32_t code) {
  const monitor::StatusRow* row = rowOf(code);
  if (row == nullptr) return std::nullopt;
  // The prefix, the code and the row's kind word are joined by hyphens. A code whose row is
  // Warning therefore ends in "-warning", and a Normal row ends in "-report".
  return "qz3317vt-status-" + std::to_string(code) + "-" + std::string(kindWord(row->kind));
}

// The set merges duplicates; for example, two jam codes add "media-jam-error" once. It sorts by
// text, so the result does not depend on the order of the codes. No codes give an empty set.
std::set<std::string> reasonsFor(const std::vector<std::int32_t>& codes) {
  std::set<std::string> reasons;
  for (auto code : codes) {
    if (auto vendor = vendorReason(code)) reasons.insert(*vendor);
    if (auto standard = standardReason(code)) reasons.insert(std::string(*standard));
  }
  return reasons;
}

// A code outside the table is never an error here, even when standardReason maps it to an "-error"
// keyword.
bool isError(std::int32_t code) {
  const monitor::StatusRow* row = rowOf(code);
  return row != nullptr && row->kind == monitor::StatusKind::Error;
}

std::vector<std::string> ReasonTracker::update(const std::set<std::string>& reasons) {
  std::vector<std::string> added;
  std::vector<std::string> removed;
  // set_difference needs both ranges sorted, which std::set guarantees. For example, reported
  // {a,b} and new {b,c} give added {c} and removed {a}.
  std::set_difference(reasons.begin(), reasons.end(), reported_.begin(), reported_.end(),
                      std::back_inserter(added));
  std::set_difference(reported_.begin(), reported_.end(), reasons.begin(), reasons.end(),
                      std::back_inserter(removed));
  // The new set replaces the old one before the lines are built. An identical set therefore yields
  // no lines, and the removal line always comes before the addition line.
  reported_ = reasons;
  std::vector<std::string> lines;
  if (!removed.empty()) lines.push_back("STATE: -" + joined(removed));
  if (!added.empty()) lines.push_back("STATE: +" + joined(added));
  return lines;
}

}  // namespace backend
