// Formatting the backend's lines for cupsd.
#include "backend/status_report.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "monitor/core/status_table.h"

namespace backend {

namespace {

// Below this level a supply is reported low (marker-low-levels).
constexpr int kLowLevel = 10;

// Appends the newline, then loops over partial writes so the line goes out whole. On an error or a
// zero-byte write the rest is dropped without notice.
void writeToStderr(std::string_view text) {
  std::string whole(text);
  whole += '\n';
  std::string_view rest = whole;
  while (!rest.empty()) {
    ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The status name of the strongest code of the table: an error before a
// warning before a normal one; nothing when no code is in the table.
std::optional<std::string_view> strongestName(const std::vector<std::int32_t>& codes) {
  const monitor::StatusRow* best = nullptr;
  // A lower rank is stronger. Because the comparison is strict, among codes of equal rank the one
  // earliest in codes wins.
  auto rank = [](monitor::StatusKind kind) {
    switch (kind) {
      case monitor::StatusKind::Error: return 0;
      case monitor::StatusKind::Warning: return 1;
      case monitor::StatusKind::Normal: return 2;
    }
    return 2;
  };
  for (auto code : codes) {
    for (const auto& row : monitor::kStatusTable) {
      if (row.code != code) continue;
      if (best == nullptr || rank(row.kind) < rank(best->kind)) best = &row;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->name;
}

}  // namespace

// An empty sink is replaced by writeToStderr, so line() always has a target.
StatusReport::StatusReport(Sink sink) : sink_(sink ? std::move(sink) : Sink(writeToStderr)) {}

void StatusReport::line(std::string_view text) { sink_(text); }

void StatusReport::status(const PrinterStatus& status) {
  // STATE lines go out before the INFO line. When no code has a table row, the printer's own text
  // becomes the message.
  for (const auto& stateLine : reasons_.update(reasonsFor(status.codes))) line(stateLine);
  auto name = strongestName(status.codes);
  message(name ? std::string(*name) : status.text);
}

bool StatusReport::errorReported() const {
  const auto& reported = reasons_.reported();
  return std::any_of(reported.begin(), reported.end(), [](const std::string& reason) {
    // This depends on the vendor-reason format built by vendorReason. It only sees what the last
    // status() call left in the tracker.
    return reason.starts_with("qz3317vt-status-") && reason.ends_with("-error");
  });
}

void StatusReport::message(std::string_view text) {
  // The same text as last time writes nothing. message_ starts empty, so an empty text before any
  // other writes nothing either.
  if (text == message_) return;
  message_ = std::string(text);
  line("INFO: " + message_);
}

void StatusReport::debug(std::string_view text) { line("DEBUG: " + std::string(text)); }

void StatusReport::supplies(const Supplies& supplies) { line(suppliesLine(supplies)); }

void StatusReport::pagesNow(std::int64_t total) {
  // No PAGE lines are written until pagesBefore sets a base of 0 or more, nor when the counter has
  // not risen past it. For example, base 100 and total 103 give "PAGE: 1 1" through "PAGE: 3 1"; a
  // later total of 104 adds only "PAGE: 4 1".
  if (pagesBase_ < 0 || total <= pagesBase_) return;
  while (pagesReported_ < total - pagesBase_) {
    ++pagesReported_;
    line("PAGE: " + std::to_string(pagesReported_) + " 1");
  }
}

std::string suppliesLine(const Supplies& supplies) {
  // Levels outside 0..100 are clamped, so -1 is reported as 0 and 150 as 100.
  auto level = [](std::int32_t value) { return std::to_string(std::clamp(value, 0, 100)); };
  return "ATTR: marker-colors=#000000,none marker-names=Toner,Drum marker-types=toner,opc "
         "marker-levels=" +
         level(supplies.toner) + "," + level(supplies.drum) +
         " marker-low-levels=" + std::to_string(kLowLevel) + "," + std::to_string(kLowLevel) +
         " marker-high-levels=100,100";
}

}  // namespace backend
