// The operator requests open a link that is down before they send: a
// printer that was absent when the monitor started, or whose transaction
// failed, is reached again; a parallel port keeps the link closed.
#include <gtest/gtest.h>

#include "tests/support/case_names.h"

#include "tests/support/fake_usb_bus.h"
#include "monitor/core/ppl_w3.h"
#include "tests/support/temp_root.h"

namespace monitor {
namespace {

using testing_support::FakeUsbBus;

// One status line in the form the parser accepts. answerEveryPass queues it once per pass, and the
// passing cases show that each of the five requests takes it as confirmation.
constexpr const char* kConfirmed = "CODE=00001\r\n";

// Pairs the word the bus must receive with the CPPL_W3 member that sends it, so each fixture test
// runs once for every request listed in the instantiation.
struct RequestCase {
  const char* word;
  bool (CPPL_W3::*send)();
};

// Fields are built in declaration order: bus comes before usb, which is given bus, and usb comes
// before printer, which is given usb. Moving a field up would hand over an object not yet built.
class OperatorRequest : public ::testing::TestWithParam<RequestCase> {
 protected:
  bool send() { return (printer.*GetParam().send)(); }
  // Three replies are queued because every request is written three times, as sentThreeTimes
  // expects. A pass with no queued reply would time out and drop the link.
  void answerEveryPass() {
    for (int pass = 0; pass < 3; ++pass) bus.reply(kConfirmed);
  }
  std::vector<std::string> sentThreeTimes() const {
    return std::vector<std::string>(3, GetParam().word);
  }

  testing_support::TempRoot root;
  FakeUsbBus bus;
  COrvoUsb usb{bus};
  CPPL_W3 printer{usb};
};

TEST_P(OperatorRequest, ReachesAPrinterPluggedInAfterStartUp) {
  // An empty device list makes the start-up search fail, so the link is down before the first
  // request.
  bus.devices = std::vector<platform::usb::DeviceEntry>{};
  EXPECT_EQ(usb.OpenLink(), 0) << "start-up finds no printer";
  EXPECT_FALSE(send());
  EXPECT_TRUE(bus.written.empty()) << "no printer: nothing can be sent";

  // A fresh FakeUsbBus carries the printer by default, so copying its list plugs the printer in.
  // The send must then open the link on its own.
  bus.devices = FakeUsbBus{}.devices;
  answerEveryPass();
  EXPECT_TRUE(send());
  EXPECT_EQ(bus.written, sentThreeTimes());
  EXPECT_TRUE(usb.linkUsable());
}

TEST_P(OperatorRequest, ReachesThePrinterAgainAfterATransactionDroppedTheLink) {
  ASSERT_EQ(usb.OpenLink(), 1);
  // No reply: the read times out and the link goes down.
  EXPECT_FALSE(usb.Transact("Status?", 1));
  ASSERT_FALSE(usb.linkUsable());
  // Clears the Status? write so the comparison below sees only the request's three passes.
  bus.written.clear();

  answerEveryPass();
  EXPECT_TRUE(send());
  EXPECT_EQ(bus.written, sentThreeTimes());
}

TEST_P(OperatorRequest, SendsNothingOverAParallelPort) {
  // keepClosed gives the parallel-port case: even with replies queued and a printer on the bus,
  // the request fails without any open.
  usb.keepClosed();
  answerEveryPass();
  EXPECT_FALSE(send());
  EXPECT_TRUE(bus.opened.empty()) << "the printer on the bus is not even looked at";
  EXPECT_FALSE(usb.linkUsable());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, OperatorRequest,
    ::testing::Values(RequestCase{"CancelJob?", &CPPL_W3::SendCancelJob},
                      RequestCase{"MismatchPageAdd?", &CPPL_W3::SendMismatchPageAdd},
                      RequestCase{"MismatchPageDelete?", &CPPL_W3::SendMismatchPageDelete},
                      RequestCase{"ContinuePrint?", &CPPL_W3::SendContinuePrint},
                      RequestCase{"RetryCurrentPage?", &CPPL_W3::SendRetryCurrentPage}),
    testing_support::CaseNameFrom<&RequestCase::word>{});

TEST(LinkReopen, UsableLinkIsNotOpenedAgain) {
  testing_support::TempRoot root;
  FakeUsbBus bus;
  COrvoUsb usb{bus};
  ASSERT_EQ(usb.OpenLink(), 1);
  bus.opened.clear();
  // A link that is already usable makes reopenLink return true with no search and no test open,
  // which the emptied opened list shows.
  EXPECT_TRUE(usb.reopenLink());
  EXPECT_TRUE(bus.opened.empty());
}

TEST(LinkReopen, APrinterThatStaysAwayIsReportedOnceUntilItCameBack) {
  testing_support::TempRoot root;
  FakeUsbBus bus;
  bus.devices = std::vector<platform::usb::DeviceEntry>{};
  COrvoUsb usb{bus};
  // Counts the newline characters written to standard error around step, taking each report as one
  // line.
  auto reportsOf = [&](auto step) {
    ::testing::internal::CaptureStderr();
    step();
    auto text = ::testing::internal::GetCapturedStderr();
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
  };
  EXPECT_EQ(reportsOf([&] { usb.OpenLink(); }), 1);
  EXPECT_EQ(reportsOf([&] { for (int i = 0; i < 5; ++i) usb.reopenLink(); }), 0)
      << "a window that looks each second says it once";

  bus.devices = FakeUsbBus{}.devices;
  EXPECT_EQ(reportsOf([&] { usb.reopenLink(); }), 0);
  // The successful reopen above re-arms the report. clearLink drops the link so the next
  // reopenLink searches again, and its failure prints one line.
  usb.clearLink();
  bus.devices = std::vector<platform::usb::DeviceEntry>{};
  EXPECT_EQ(reportsOf([&] { usb.reopenLink(); }), 1) << "gone again after it was reached";
}

}  // namespace
}  // namespace monitor
