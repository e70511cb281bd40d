// The backend's queries to one printer, each one transaction of the
// monitor's protocol (COrvoUsb) on the printing interface: its status,
// its supplies and its page counter, and the cancel of a job.
//
// The link opens again before each query when the last one left it
// unusable, so a printer that was busy or gone for a moment is asked again
// at the next query. Each query gives nothing when no reply with a status
// entry came.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/core/orvo_usb.h"
#include "usb/bus.h"

namespace backend {

struct PrinterStatus {
  std::vector<std::int32_t> codes;  // every code of the reply, in order
  std::string text;                 // the value of the first entry ("Ready")
};

struct Supplies {
  std::int32_t toner = 0;  // per cent left
  std::int32_t drum = 0;
};

class PrinterLink {
 public:
  // `bus` lists only the queue's printer (one_printer_bus.h).
  explicit PrinterLink(platform::usb::Bus& bus);

  // How long a query waits for its reply (10 s unless set).
  void setReadLimit(std::chrono::milliseconds limit) { usb_.setReadLimit(limit); }

  // Whether the printer is on the bus.
  bool present();
  std::optional<PrinterStatus> status();
  std::optional<Supplies> supplies();
  std::optional<std::int64_t> totalPages();
  bool cancelJob();

 private:
  // The entries of one query's reply.
  std::optional<monitor::StatusList> ask(std::size_t requestIndex);

  monitor::COrvoUsb usb_;
};

}  // namespace backend
