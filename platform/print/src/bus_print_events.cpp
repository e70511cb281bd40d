// The print events over sd-bus: one connection to the system bus with a
// match on the CUPS notifier's signals, processed when wait() is called.
#include "print/print_events.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::print {
namespace {

constexpr const char* kNotifierPath = "/org/cups/cupsd/Notifier";
constexpr const char* kNotifierInterface = "org.cups.cupsd.Notifier";

class BusPrintEvents final : public PrintEvents {
 public:
  ~BusPrintEvents() override {
    sd_bus_slot_unref(match_);
    sd_bus_flush_close_unref(bus_);
  }

  // Connects and asks the bus for the notifier's signals.
  bool open(std::string& error) {
    int result = sd_bus_open_system(&bus_);
    if (result >= 0)
      result = sd_bus_match_signal(bus_, &match_, nullptr, kNotifierPath, kNotifierInterface, nullptr,
                                   &BusPrintEvents::onSignal, this);
    if (result < 0) error = std::string("no system bus: ") + std::strerror(-result);
    return result >= 0;
  }

  std::vector<PrintEvent> wait(std::chrono::milliseconds limit) override {
    if (!listening_) return {};
    processAll();
    if (heard_.empty() && listening_) {
      auto micros = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
      // A signal handler's interruption is no broken bus.
      int waited = sd_bus_wait(bus_, static_cast<uint64_t>(micros < 0 ? 0 : micros));
      if (waited < 0 && waited != -EINTR) listening_ = false;
      processAll();
    }
    return std::exchange(heard_, {});
  }

  bool listening() const override { return listening_; }

 private:
  void processAll() {
    int result;
    while ((result = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (result < 0) listening_ = false;
  }

  // Queue and job events begin with (text, printer-uri, printer-name);
  // server events carry no queue and are left out.
  static int onSignal(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
    const char* text = nullptr;
    const char* uri = nullptr;
    const char* name = nullptr;
    if (sd_bus_message_read(message, "sss", &text, &uri, &name) <= 0 || !name || !*name) return 0;
    static_cast<BusPrintEvents*>(self)->heard_.push_back(PrintEvent{name});
    return 0;
  }

  sd_bus* bus_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  std::vector<PrintEvent> heard_;
  bool listening_ = true;
};

}  // namespace

std::unique_ptr<PrintEvents> listenToSystemBus(std::string& error) {
  auto events = std::make_unique<BusPrintEvents>();
  if (!events->open(error)) return nullptr;
  return events;
}

}  // namespace platform::print
