// The lines the backend gives cupsd on standard error, each written whole:
//   STATE: +reason,... / -reason,...   printer-state-reasons (state_reasons.h)
//   INFO: text                         printer-state-message: the status
//                                      name of the strongest code, else the
//                                      printer's own word ("Ready")
//   ATTR: marker-...                   the toner and drum levels
//   PAGE: n 1                          page n of the job printed
//   DEBUG: text                        for the job's log
// STATE and INFO lines go out only when they change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backend/printer_link.h"
#include "backend/state_reasons.h"

namespace backend {

class StatusReport {
 public:
  using Sink = std::function<void(std::string_view line)>;
  // Lines go to standard error unless a sink is given.
  explicit StatusReport(Sink sink = {});

  void status(const PrinterStatus& status);
  void supplies(const Supplies& supplies);
  // The printer's page counter at the job's start.
  void pagesBefore(std::int64_t total) { pagesBase_ = total; }
  // The counter now: one PAGE line for each page printed since the last.
  void pagesNow(std::int64_t total);
  void message(std::string_view text);
  // Whether the last status reported holds an error of the status table.
  bool errorReported() const;
  void debug(std::string_view text);

 private:
  void line(std::string_view text);

  Sink sink_;
  ReasonTracker reasons_;
  std::string message_;
  std::int64_t pagesBase_ = -1;
  std::int64_t pagesReported_ = 0;
};

// The ATTR line of the supplies.
std::string suppliesLine(const Supplies& supplies);

}  // namespace backend
