// The libusb backend against the kernel's side of a USB printer, emulated
// with umockdev (emulated_printer.h): listing, the shared claim and the
// kernel driver, a claim held by another program, the alternate setting,
// stalls, timeouts, an unplug, the half-open transaction, and whole runs of
// the built monitor on the same emulated printer.
#include <libusb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulated_printer.h"
#include "libusb/libusb_bus.h"
#include "monitor/core/orvo_usb.h"
#include "tests/support/bytes.h"
#include "tests/support/case_names.h"
#include "tests/support/fixture_file.h"
#include "tests/support/printer_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"
#include "tests/support/usb_reads.h"
#include "usb/bus.h"

namespace {

using namespace platform::usb;
using testing_support::bytesOf;
using testing_support::EmulatedPrinter;
using testing_support::PrinterLayout;
using testing_support::ReadOutcome;
using testing_support::readFrom;
using testing_support::sent;

// The limit for reads that are meant to be answered, and the deadline eventually() gives a
// condition before it gives up.
constexpr std::chrono::milliseconds kGenerous{5000};
// Reads meant to time out. The node is a plain file, so libusb polls it
// without pause while it waits: waits stay short here.
constexpr std::chrono::milliseconds kShort{200};
// Handed to the monitor as an environment value, so it stays a string; it bounds each read the
// monitor's libusb backend waits for.
constexpr const char* kMonitorReadLimitMs = "300";
// The printer's interface 0 on port 1-3; the imaging interface is the same path ending in 1.1, and
// a pipe suffix appended to this path names one pipe of the interface.
constexpr const char* kPrinterPath = "usb:1-3:1.0";
// Written to the exchange file before the monitor runs; the runs below expect the monitor to keep
// this section at the front and append its own sections after it.
constexpr const char* kUsbPort = "[DRVSPA]\r\nzPort=USB001\r\n";

// umockdev learns of a closed descriptor a moment after the close.
template <typename Condition>
bool eventually(Condition condition) {
  // Polls every 5 ms; returns false once kGenerous has passed, so a condition that never holds
  // fails its EXPECT instead of hanging the test.
  auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class LibusbOnUmockdev : public ::testing::Test {
 protected:
  // A new printer, and a new bus that sees it.
  void start(const std::string& scenario = "", PrinterLayout layout = PrinterLayout::TwoWay) {
    // The old bus goes first and the new bus is made last, because libusb lists only devices whose
    // testbed already exists when it starts; tearing the bus down before the printer keeps libusb
    // from outliving its device.
    bus_.reset();
    printer_.reset();
    printer_ = std::make_unique<EmulatedPrinter>(scenario, layout);
    ASSERT_TRUE(printer_->ok());
    bus_ = makeLibusbBus();
  }
  // Same order as in start(): libusb closes its handles while the testbed still answers them.
  void TearDown() override {
    bus_.reset();
    printer_.reset();
  }

  std::unique_ptr<Handle> openPipe(std::string_view suffix, Access access) {
    return bus_->open(std::string(kPrinterPath) + std::string(suffix), access);
  }
  // Both pipes are opened for this one call and closed on return, so each call is one whole claim,
  // detach and reattach on the emulated kernel; a pipe that does not open gives InvalidHandle, a
  // short or failed write gives Failed.
  ReadOutcome transact(std::string_view request, std::chrono::milliseconds limit = kGenerous) {
    auto writer = openPipe("\\PIPE00", Access::Write);
    auto reader = openPipe("\\PIPE01", Access::Read);
    if (!writer || !reader) return {ReadStatus::InvalidHandle, "pipes did not open"};
    WriteResult written = writer->write(bytesOf(request));
    if (!written.ok || written.written != request.size()) return {ReadStatus::Failed, "write failed"};
    return readFrom(*reader, limit);
  }
  // Nothing open, nothing claimed, the printer's driver back in place.
  void expectPrinterFree() {
    // Waited for, not checked at once, since umockdev sees a close only a moment later; equal
    // detach and attach counts mean every unbinding of the printer's driver was undone.
    EXPECT_TRUE(eventually([&] { return printer_->openDescriptors() == 0; }));
    EXPECT_FALSE(printer_->claimed(EmulatedPrinter::kPrintingInterface));
    EXPECT_TRUE(printer_->driverBound(EmulatedPrinter::kPrintingInterface));
    auto counts = printer_->counts();
    EXPECT_EQ(counts.detaches, counts.attaches);
  }

  testing_support::RunResult runMonitor(const std::string& keyword) {
    // The built monitor runs as a child process; it inherits the umockdev preload, so its libusb
    // reaches this same emulated printer, and the environment selects the libusb backend and its
    // read limit.
    return testing_support::runProgram(
        {QZ_MONITOR, keyword},
        {{"QZ3317VT_USB", "libusb"}, {"QZ3317VT_LIBUSB_READ_LIMIT_MS", kMonitorReadLimitMs}});
  }
  std::string exchange() const { return testing_support::readFile(root_.exchangeFile()); }

  // Declared first so it is destroyed last, after the bus and the printer.
  testing_support::TempRoot root_;
  std::unique_ptr<EmulatedPrinter> printer_;
  std::unique_ptr<Bus> bus_;
};

TEST_F(LibusbOnUmockdev, ListsThePrinterWithItsHardwareIds) {
  start();
  auto printing = bus_->listDevices(InterfaceClass::Printing);
  ASSERT_TRUE(printing);
  ASSERT_EQ(printing->size(), 1u);
  EXPECT_EQ(printing->front().hardwareIds,
            (std::vector<std::string>{"USB\\VID_7A3C&PID_5B21&REV_0100", "USB\\VID_7A3C&PID_5B21"}));
  EXPECT_EQ(printing->front().devicePath, kPrinterPath);
  auto imaging = bus_->listDevices(InterfaceClass::Imaging);
  ASSERT_TRUE(imaging && imaging->size() == 1u);
  EXPECT_EQ(imaging->front().devicePath, "usb:1-3:1.1");
  // The test open claims nothing and leaves nothing open.
  EXPECT_NE(bus_->open(kPrinterPath, Access::ReadWrite), nullptr);
  EXPECT_EQ(printer_->counts().claims, 0);
  expectPrinterFree();
}

TEST_F(LibusbOnUmockdev, PipesOfOneInterfaceShareOneClaim) {
  start();
  auto writer = openPipe("\\PIPE00", Access::Write);
  auto reader = openPipe("\\PIPE01", Access::Read);
  ASSERT_TRUE(writer && reader);
  // Both pipes share one libusb device handle, so the kernel sees one descriptor and one claim.
  EXPECT_EQ(printer_->openDescriptors(), 1);
  EXPECT_TRUE(printer_->claimed(EmulatedPrinter::kPrintingInterface));
  EXPECT_FALSE(printer_->driverBound(EmulatedPrinter::kPrintingInterface));
  ASSERT_TRUE(writer->write(bytesOf("Status?")).ok);
  EXPECT_EQ(readFrom(*reader, kGenerous).bytes, "Status=Ready;CODE=00001\r\n");

  // The first close keeps the interface for the pipe still open.
  writer.reset();
  EXPECT_TRUE(printer_->claimed(EmulatedPrinter::kPrintingInterface));
  EXPECT_FALSE(printer_->driverBound(EmulatedPrinter::kPrintingInterface));
  reader.reset();
  expectPrinterFree();
  // One claim, one release and one detach/attach pair for the two pipes together.
  auto counts = printer_->counts();
  EXPECT_EQ(counts.claims, 1);
  EXPECT_EQ(counts.refusedClaims, 0);
  EXPECT_EQ(counts.releases, 1);
  EXPECT_EQ(counts.detaches, 1);
  EXPECT_EQ(counts.attaches, 1);
  EXPECT_EQ(counts.settingSelections, 0) << "a single setting is not selected";
}

// Another program, such as the print system's USB backend during a job,
// holding the printing interface through its own libusb session.
class OtherProgram {
 public:
  OtherProgram() {
    // A separate libusb context, so its claim is held by a descriptor apart from the bus's own.
    if (libusb_init(&context_) != 0) return;
    handle_ = libusb_open_device_with_vid_pid(context_, 0x7A3C, 0x5B21);
    if (handle_ == nullptr) return;
    // The driver must be detached first: the emulated kernel refuses a claim on an interface still
    // bound to its printer driver.
    libusb_detach_kernel_driver(handle_, 0);
    holding_ = libusb_claim_interface(handle_, 0) == 0;
  }
  ~OtherProgram() {
    if (handle_ != nullptr) {
      if (holding_) libusb_release_interface(handle_, 0);
      libusb_attach_kernel_driver(handle_, 0);
      libusb_close(handle_);
    }
    if (context_ != nullptr) libusb_exit(context_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  bool holding() const { return holding_; }
  std::string ask(std::string_view request) {
    int done = 0;
    // libusb takes a non-const buffer, but an OUT transfer only reads from it.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(request.data()));
    if (libusb_bulk_transfer(handle_, 0x01, bytes, static_cast<int>(request.size()), &done, 1000) != 0) {
      return "write failed";
    }
    unsigned char reply[512];
    // One read of up to 512 bytes; a longer reply would be left for a later read.
    if (libusb_bulk_transfer(handle_, 0x81, reply, sizeof reply, &done, 1000) != 0) return "read failed";
    return std::string(reinterpret_cast<char*>(reply), static_cast<std::size_t>(done));
  }

 private:
  libusb_context* context_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
  bool holding_ = false;
};

TEST_F(LibusbOnUmockdev, InterfaceHeldByAnotherProgramIsRefusedCleanly) {
  start();
  auto other = std::make_unique<OtherProgram>();
  ASSERT_TRUE(other->holding());
  EXPECT_EQ(openPipe("\\PIPE00", Access::Write), nullptr);
  EXPECT_EQ(openPipe("\\PIPE01", Access::Read), nullptr);
  auto counts = printer_->counts();
  // Each pipe open tries its own claim, and both are refused with EBUSY.
  EXPECT_EQ(counts.refusedClaims, 2);
  EXPECT_EQ(counts.detaches, 1) << "only the other program's";
  EXPECT_EQ(counts.attaches, 0) << "nothing reattached under the other program";

  // The monitor finds the printer, and its first transaction drops the link.
  testing_support::writeFile(root_.exchangeFile(), kUsbPort);
  auto result = runMonitor("INI");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(exchange(), std::string(kUsbPort) + "[DRVMSG]\r\nSTMreaddata=0\r\n");
  EXPECT_EQ(printer_->requests(), "");
  counts = printer_->counts();
  // The monitor's one transaction adds two more refused claims, one per pipe, and it sends
  // nothing.
  EXPECT_EQ(counts.refusedClaims, 4);
  EXPECT_EQ(counts.detaches, 1);
  EXPECT_EQ(counts.attaches, 0);
  EXPECT_EQ(other->ask("Status?"), "Status=Ready;CODE=00001\r\n") << "its claim is untouched";

  // Once it lets go, the printer is the monitor's.
  other.reset();
  EXPECT_TRUE(printer_->driverBound(EmulatedPrinter::kPrintingInterface));
  // With the other program's claim released and the driver bound again, a fresh claim by the bus
  // succeeds.
  EXPECT_EQ(transact("Status?").bytes, "Status=Ready;CODE=00001\r\n");
  expectPrinterFree();
}

TEST_F(LibusbOnUmockdev, WholeRefreshOfTheBuiltMonitor) {
  // The scenario and the file of the same run on the simulated bus
  // (MonitorLink.RefreshWritesEveryKeyInOrder).
  start(testing_support::fixtureText("whole_refresh.scenario"));
  testing_support::writeFile(root_.exchangeFile(), kUsbPort);
  auto result = runMonitor("INI");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(exchange(), testing_support::fixtureText("whole_refresh.ini"));
  EXPECT_EQ(printer_->requests(), sent("Version?") + sent("Features?") + sent("SER.Features?") +
                                      sent("CSICValues?") + sent("OPCValues?") +
                                      sent("USBInfo?") + sent("Status?"));
  // Seven transactions: each one claim for both pipes, the driver detached
  // and reattached around it.
  auto counts = printer_->counts();
  EXPECT_EQ(counts.claims, 7);
  EXPECT_EQ(counts.refusedClaims, 0);
  EXPECT_EQ(counts.detaches, 7);
  EXPECT_EQ(counts.attaches, 7);
  EXPECT_EQ(counts.rejectedTransfers, 0);
  expectPrinterFree();
}

TEST_F(LibusbOnUmockdev, TwoWaySettingIsChosenWhenSettingZeroIsOneWay) {
  start("", PrinterLayout::OneWaySettingZero);
  EXPECT_EQ(transact("Status?").bytes, "Status=Ready;CODE=00001\r\n");
  // Setting 0 has no IN endpoint, so the backend selects setting 1 to get a read pipe.
  EXPECT_EQ(printer_->currentSetting(EmulatedPrinter::kPrintingInterface), 1);
  EXPECT_EQ(printer_->transfersOn(0x82), 1) << "the read pipe is setting 1's bulk IN";
  auto counts = printer_->counts();
  EXPECT_EQ(counts.settingSelections, 1);
  EXPECT_EQ(counts.rejectedTransfers, 0);
  expectPrinterFree();
}

struct StallCase {
  const char* what;
  std::uint8_t endpoint;
  // How many transfers in a row on the endpoint stall; 1 stalls only the first try, 2 also stalls
  // the retry after the halt is cleared.
  int stalls;
  bool answered;       // the transaction still gets its reply
  // Counts the stalled try and the single retry, 2 in every case, which shows the backend retries
  // only once.
  int transfersOnEndpoint;
};

class StalledEndpoint : public LibusbOnUmockdev,
                        public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledEndpoint, IsClearedAndTriedOnceMore) {
  const StallCase& c = GetParam();
  start();
  printer_->stall(c.endpoint, c.stalls);
  ReadOutcome outcome = transact("Status?");
  if (c.answered) {
    EXPECT_EQ(outcome.status, ReadStatus::Completed);
    EXPECT_EQ(outcome.bytes, "Status=Ready;CODE=00001\r\n");
  } else {
    EXPECT_NE(outcome.status, ReadStatus::Completed);
  }
  // Exactly one clear per transaction, even when the retry stalls again.
  EXPECT_EQ(printer_->counts().clearedHalts, 1);
  EXPECT_EQ(printer_->transfersOn(c.endpoint), c.transfersOnEndpoint);
  expectPrinterFree();
}

// Each case is named by its `what` field.
INSTANTIATE_TEST_SUITE_P(
    Cases, StalledEndpoint,
    ::testing::Values(StallCase{"read_stalls_once", 0x81, 1, true, 2},
                      StallCase{"write_stalls_once", 0x01, 1, true, 2},
                      StallCase{"read_stalls_again_after_the_clear", 0x81, 2, false, 2},
                      StallCase{"write_stalls_again_after_the_clear", 0x01, 2, false, 2}),
    testing_support::CaseNameFrom<&StallCase::what>{});

TEST_F(LibusbOnUmockdev, SilentPrinterTimesOutAndLeavesNoReadBehind) {
  // With noreply the emulated read stays pending until libusb discards it at the limit.
  start("fault.Status? = noreply\n");
  auto started = std::chrono::steady_clock::now();
  ReadOutcome silent = transact("Status?", kShort);
  EXPECT_EQ(silent.status, ReadStatus::TimedOut);
  // The timeout came from waiting out the limit, not from an early failure.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kShort);
  EXPECT_EQ(printer_->counts().discards, 1) << "the pending read was cancelled";
  // Answered with the Version reply, so no read left over from the silent request took it.
  EXPECT_EQ(transact("Version?").bytes, "FWVersion=V1.08;OPLVersion=2.01A;CODE=00100\r\n");
  expectPrinterFree();

  // The monitor: the first read times out, the link drops, nothing is stored.
  start("fault.Version? = noreply\n");
  // start() above made a new printer, so the counts below are the monitor run's own.
  testing_support::writeFile(root_.exchangeFile(), kUsbPort);
  auto result = runMonitor("INI");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(printer_->requests(), sent("Version?"));
  EXPECT_EQ(exchange(), std::string(kUsbPort) + "[DRVMSG]\r\nSTMreaddata=0\r\n");
  EXPECT_EQ(printer_->counts().discards, 1);
  expectPrinterFree();
}

TEST_F(LibusbOnUmockdev, UnplugDuringARead) {
  start("fault.Status? = unplug-during-read\n");
  auto writer = openPipe("\\PIPE00", Access::Write);
  auto reader = openPipe("\\PIPE01", Access::Read);
  ASSERT_TRUE(writer && reader);
  ASSERT_TRUE(writer->write(bytesOf("Status?")).ok);
  // The unplug fails the pending read with ENODEV, which the pipe reports as an invalid handle.
  EXPECT_EQ(readFrom(*reader, kGenerous).status, ReadStatus::InvalidHandle);
  // Every request after the unplug fails too.
  EXPECT_FALSE(writer->write(bytesOf("Status?")).ok);
  writer.reset();
  reader.reset();
  // Only the closed descriptors are checked here, not the claim or driver state.
  EXPECT_TRUE(eventually([&] { return printer_->openDescriptors() == 0; }));

  // The monitor keeps what it stored before the printer went.
  start("fault.Features? = unplug-during-read\n");
  testing_support::writeFile(root_.exchangeFile(), kUsbPort);
  auto result = runMonitor("INI");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  auto file = exchange();
  // The Version reply stored before the unplug is kept, nothing from the failed read appears, and
  // the link-drop flag is written.
  EXPECT_NE(file.find("FWVersion=V1.08"), std::string::npos) << file;
  EXPECT_EQ(file.find("SleepMode"), std::string::npos) << file;
  EXPECT_NE(file.find("STMreaddata=0"), std::string::npos) << file;
  EXPECT_EQ(printer_->requests(), sent("Version?") + "Features?\n");
  EXPECT_TRUE(eventually([&] { return printer_->openDescriptors() == 0; }));
}

// The libusb bus, except that the read pipe does not open.
class ReadPipeRefused : public Bus {
 public:
  // Wraps a real bus and passes every call through except read pipe opens.
  explicit ReadPipeRefused(Bus& bus) : bus_(bus) {}
  std::optional<std::vector<DeviceEntry>> listDevices(InterfaceClass cls) override {
    return bus_.listDevices(cls);
  }
  std::unique_ptr<Handle> open(std::string_view path, Access access) override {
    // The write pipe still opens and claims the interface, so the transaction is left half-open.
    if (path.ends_with("\\PIPE01")) return nullptr;
    return bus_.open(path, access);
  }

 private:
  Bus& bus_;
};

TEST_F(LibusbOnUmockdev, HalfOpenTransactionLeavesNothingOpen) {
  start();
  ReadPipeRefused bus(*bus_);
  monitor::COrvoUsb usb(bus);
  usb.attachExchangeFile(root_.exchangeFile());
  // OpenLink succeeds, since it opens no pipe here.
  ASSERT_TRUE(usb.OpenLink());
  EXPECT_FALSE(usb.Transact("Status?", 3));
  EXPECT_FALSE(usb.linkUsable());
  // The write pipe had claimed the interface; it is closed again at once.
  EXPECT_EQ(printer_->counts().claims, 1);
  expectPrinterFree();
  // The write pipe was closed before any request was written.
  EXPECT_EQ(printer_->requests(), "");
}

}  // namespace
