// The backend's queries, through the monitor's transaction and parse.
#include "backend/printer_link.h"

#include <chrono>
#include <cstdlib>

#include "monitor/core/device_mapping.h"
#include "monitor/core/request_words.h"

namespace backend {

namespace {

constexpr std::int32_t kTonerCode = 300;
constexpr std::int32_t kDrumCode = 500;
constexpr std::int32_t kTotalPagesCode = 400;
// A query's write waits this long at most: a printer that takes nothing
// does not hold the job, which asks again and sees a cancel.
constexpr std::chrono::milliseconds kQueryWriteLimit{1000};

const monitor::StatusEntry* entryWith(const monitor::StatusList& list, std::int32_t code) {
  for (const auto& entry : list.valid()) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

PrinterLink::PrinterLink(platform::usb::Bus& bus) : usb_(bus) { usb_.setWriteLimit(kQueryWriteLimit); }

bool PrinterLink::present() { return usb_.IsPrinterPresent(); }

std::optional<monitor::StatusList> PrinterLink::ask(std::size_t requestIndex) {
  if (!usb_.reopenLink()) return std::nullopt;
  // One pass: the backend asks again at its next query anyway.
  if (!usb_.Transact(monitor::kRequestWords[requestIndex], 1)) return std::nullopt;
  return usb_.status();
}

std::optional<PrinterStatus> PrinterLink::status() {
  auto list = ask(monitor::kStatus);
  if (!list) return std::nullopt;
  PrinterStatus status;
  for (const auto& entry : list->valid()) status.codes.push_back(entry.code);
  status.text = std::string(monitor::valueText(list->valid().front().secondText));
  return status;
}

std::optional<Supplies> PrinterLink::supplies() {
  auto toner = ask(monitor::kCsicValues);
  if (!toner) return std::nullopt;
  auto drum = ask(monitor::kOpcValues);
  if (!drum) return std::nullopt;
  const monitor::StatusEntry* tonerEntry = entryWith(*toner, kTonerCode);
  const monitor::StatusEntry* drumEntry = entryWith(*drum, kDrumCode);
  if (tonerEntry == nullptr || drumEntry == nullptr) return std::nullopt;
  return Supplies{monitor::ValueAfterEquals(tonerEntry->secondText),
                  monitor::ValueAfterEquals(drumEntry->secondText)};
}

std::optional<std::int64_t> PrinterLink::totalPages() {
  auto list = ask(monitor::kSerFeatures);
  if (!list) return std::nullopt;
  const monitor::StatusEntry* entry = entryWith(*list, kTotalPagesCode);
  if (entry == nullptr) return std::nullopt;
  return std::atoll(std::string(monitor::valueText(entry->secondText)).c_str());
}

bool PrinterLink::cancelJob() { return ask(monitor::kCancelJob).has_value(); }

}  // namespace backend
