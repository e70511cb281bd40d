// The printer lookup every program uses on the bus: which device counts as
// the printer, the path limit, and the pipe names built from its path.
#include <gtest/gtest.h>

#include "tests/support/case_names.h"

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_usb_bus.h"
#include "usb/pipe_path.h"
#include "usb/printer_lookup.h"

namespace {

using namespace platform::usb;
using testing_support::FakeUsbBus;

// A null devices field means the bus listing itself fails. A null found field means no printer
// path is expected.
struct LookupCase {
  std::string what;
  std::optional<std::vector<DeviceEntry>> devices;
  std::optional<std::string> found;
};

const std::string kPrinter = FakeUsbBus::kPrinterId;
// A hardware id that differs from the printer's and never matches.
const std::string kOther = "USB\\VID_04B8&PID_0005";

std::vector<LookupCase> lookupCases() {
  // 20 is the limit passed to findPrinter below. A 20-character path is accepted and a
  // 21-character path is refused.
  std::string atLimit(20, 'p');
  std::string overLimit(21, 'p');
  // The cases show that matching ignores case and accepts an id without a revision. Only the first
  // hardware id of each device counts. The first matching device settles the result even when its
  // path is missing or too long.
  return {
      {"the printer", std::vector<DeviceEntry>{{{kPrinter}, "one"}}, "one"},
      {"lower case id", std::vector<DeviceEntry>{{{"usb\\vid_7a3c&pid_5b21&rev_0100"}, "one"}},
       "one"},
      {"id without a revision", std::vector<DeviceEntry>{{{"USB\\VID_7A3C&PID_5B21"}, "one"}},
       "one"},
      {"another product of the vendor",
       std::vector<DeviceEntry>{{{"USB\\VID_7A3C&PID_5B22"}, "one"}}, std::nullopt},
      {"only the first id counts", std::vector<DeviceEntry>{{{kOther, kPrinter}, "one"}},
       std::nullopt},
      {"two printers, the first is taken",
       std::vector<DeviceEntry>{{{kPrinter}, "one"}, {{kPrinter}, "two"}}, "one"},
      {"other devices are passed over",
       std::vector<DeviceEntry>{{{kOther}, "one"}, {{}, "two"}, {{kPrinter}, "three"}}, "three"},
      {"first match without a path ends the search",
       std::vector<DeviceEntry>{{{kPrinter}, std::nullopt}, {{kPrinter}, "two"}}, std::nullopt},
      {"first match over the limit ends the search",
       std::vector<DeviceEntry>{{{kPrinter}, overLimit}, {{kPrinter}, "two"}}, std::nullopt},
      {"path at the limit", std::vector<DeviceEntry>{{{kPrinter}, atLimit}}, atLimit},
      {"no device", std::vector<DeviceEntry>{}, std::nullopt},
      {"no bus", std::nullopt, std::nullopt},
  };
}

class PrinterLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PrinterLookup, TakesTheFirstDeviceWhoseFirstIdIsThePrinters) {
  FakeUsbBus bus;
  bus.devices = GetParam().devices;
  // Besides the device list, findPrinter receives the interface class and the path length limit,
  // here 20.
  EXPECT_EQ(findPrinter(bus, InterfaceClass::Printing, 20), GetParam().found);
  // The fake bus records every open, so an empty record shows the lookup only lists devices.
  EXPECT_TRUE(bus.opened.empty()) << "the lookup opens nothing";
}

INSTANTIATE_TEST_SUITE_P(Devices, PrinterLookup, ::testing::ValuesIn(lookupCases()),
                         testing_support::CaseNameFrom<&LookupCase::what>{});

TEST(PrinterLookupClass, AsksTheBusForTheGivenInterfaceClass) {
  FakeUsbBus bus;
  // The fake bus lists devices only for the imaging class, so a printing lookup finds nothing.
  bus.onlyClass = InterfaceClass::Imaging;
  EXPECT_EQ(findPrinter(bus, InterfaceClass::Imaging, 260), FakeUsbBus::kDevicePath);
  EXPECT_EQ(findPrinter(bus, InterfaceClass::Printing, 260), std::nullopt);
}

struct PipeCase {
  const char* what;
  InterfaceClass cls;
  PipeKind kind;
  const char* path;
};

class PipePaths : public ::testing::TestWithParam<PipeCase> {};

// Each name the lookup builds is split back by the backends into the same
// device path, kind and class.
TEST_P(PipePaths, AreTheDevicePathAndTheSuffixTheBackendsSplit) {
  const PipeCase& c = GetParam();
  // Builds the name from a fixed device path, then parses it back to check the round trip.
  std::string path = pipePath("usb:1-2:1.0", c.cls, c.kind);
  EXPECT_EQ(path, c.path);
  PipeName name = parsePipeName(path);
  EXPECT_EQ(name.devicePath, "usb:1-2:1.0");
  EXPECT_EQ(name.kind, c.kind);
  if (c.kind == PipeKind::Interface) {
    // A bare interface name has no suffix, so parsing yields no class.
    EXPECT_EQ(name.suffixClass, std::nullopt);
  } else {
    EXPECT_EQ(name.suffixClass, c.cls);
  }
}

// Printing pipes use the suffixes PIPE00 for write and PIPE01 for read. Imaging uses 1 for write
// and 0 for read. The bare interface is the device path alone.
INSTANTIATE_TEST_SUITE_P(Names, PipePaths,
                         ::testing::Values(PipeCase{"printing_write", InterfaceClass::Printing,
                                                    PipeKind::WritePipe, "usb:1-2:1.0\\PIPE00"},
                                           PipeCase{"printing_read", InterfaceClass::Printing,
                                                    PipeKind::ReadPipe, "usb:1-2:1.0\\PIPE01"},
                                           PipeCase{"imaging_write", InterfaceClass::Imaging,
                                                    PipeKind::WritePipe, "usb:1-2:1.0\\1"},
                                           PipeCase{"imaging_read", InterfaceClass::Imaging,
                                                    PipeKind::ReadPipe, "usb:1-2:1.0\\0"},
                                           PipeCase{"bare_interface", InterfaceClass::Printing,
                                                    PipeKind::Interface, "usb:1-2:1.0"}),
                         testing_support::CaseNameFrom<&PipeCase::what>{});

}  // namespace
