// The status window on the headless host, driven tick by tick as the
// driver drives it: pop-up rule, buttons, answers, tray, daily reset.
#include <gtest/gtest.h>

#include "base/fake_command_starter.h"
#include "base/fake_registry.h"
#include "status_window_fixture.h"
#include "tests/support/installed.h"

namespace monitor {
namespace {

constexpr const char* kJamTexts =
    "[FW_MSG]\nV_JAM_TRAY1=卡纸\nV_JAM_TRAY1c2=代码 %s\nV_JAM_TRAY1i1=取出卡纸\n"
    "V_JAM_TRAY1i2=关闭前盖\nV_READY=就绪\n"
    "[WEBSITE]\ncurrent=http://127.0.0.1/order\n";

// The jam arrives only after a ready tick has hidden the window, so it exercises the pop-up rule
// rather than the always-shown start. The expected x is 1920 - 450 = 1470 and the expected y is
// 1080 - 309 - 40 - 30 = 701.
TEST_F(StatusWindow, JamWhilePrintingPopsUpAtTheLowerRightWithTheContinueAndCancelButtons) {
  resources(kJamTexts);
  status(10001, 0);
  open();
  EXPECT_TRUE(shown()) << "the window is on the screen at start, whatever the status";
  tick();
  EXPECT_FALSE(shown()) << "ready hides it at the first tick";

  status(44114, 1);
  tick();
  EXPECT_TRUE(shown());
  // 450 x 309 client pixels on 1920 x 1080 with a 40-pixel taskbar.
  EXPECT_EQ(state().position, (platform::ui::Point{1920 - 450, 1080 - 309 - 40 - 30}));
  EXPECT_TRUE(state().topmost);
  // The picture string holds an image id and then a rectangle. A 70 x 75 image centred in 105 x
  // 122 gives left (105 - 70) / 2 = 17 and top (122 - 75) / 2 = 23, with halves dropped.
  EXPECT_EQ(picture(), "329 17 23 70 75") << "red, centred in the 105 x 122 picture";
  EXPECT_EQ(buttons(), "1424 1426") << "no close button while the jam prints";
  EXPECT_EQ(text(kIdTitle), "卡纸\r\n代码 44114");
  EXPECT_EQ(text(kIdInformation), "取出卡纸\r\n关闭前盖\r\n");
  EXPECT_EQ(state().control(kIdInformation)->colour, (platform::ui::Rgb{0, 0, 255}));

  // Clicking 1424 writes msgResult 0, msgRun 0 and msgCode 1001. The window still keeps the jam
  // texts and buttons, because it redraws only when the driver's status changes.
  EXPECT_TRUE(input("click 1424"));
  EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
  EXPECT_EQ(key("DRVMSG", "msgCode"), "1001");
  EXPECT_TRUE(shown());
  EXPECT_EQ(buttons(), "1424 1426") << "the window keeps the jam until the driver writes a code";
  EXPECT_EQ(text(kIdTitle), "卡纸\r\n代码 44114");
  tick(3);
  EXPECT_EQ(picture(), "329 17 23 70 75");
  EXPECT_FALSE(window->hasEnded());
}

// A jam with no job printing offers no answer buttons, and the window's own close still works.
// Closing only hides the window; the monitor keeps running.
TEST_F(StatusWindow, JamWithNoJobPrintingShowsNoButtonsAndTheTitleBarStillCloses) {
  resources(kJamTexts);
  status(44114, 0);
  open();
  EXPECT_EQ(buttons(), "");
  EXPECT_EQ(picture(), "329 17 23 70 75");
  EXPECT_TRUE(input("close"));
  EXPECT_FALSE(shown());
  EXPECT_FALSE(window->hasEnded());
}

// The pop-up rule remembers the last code the user closed. The same code stays hidden, but any
// other code in between (10001 here) makes 44114 count as new again.
TEST_F(StatusWindow, RepeatedCodeStaysHiddenAfterClosingAndAnyOtherCodeInBetweenBringsItBack) {
  status(44114, 1);
  open();
  tick();
  // Button 1427 is hidden while a job prints, so clicking it is refused and input returns false.
  EXPECT_TRUE(input("click 1427") == false) << "no close button while printing";
  EXPECT_TRUE(input("close"));
  tick(2);
  EXPECT_FALSE(shown()) << "the same code does not pop up again";
  status(10001, 0);
  tick();
  EXPECT_FALSE(shown());
  status(44114, 1);
  tick();
  EXPECT_TRUE(shown()) << "44114 after 10001 is new again";
}

// 1427 is hidden but still enabled, so Enter reaches the close command. That command hides the
// window and clears msgWorking and msgRun.
TEST_F(StatusWindow, EnterGivesTheCloseCommandWhileTheHiddenCloseButtonIsEnabled) {
  resources(kJamTexts);
  status(44114, 1);
  open();
  tick();
  ASSERT_EQ(buttons(), "1424 1426") << "1427 is hidden while the jam prints";
  EXPECT_TRUE(input("key enter"));
  EXPECT_FALSE(shown()) << "the close action hides the window";
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
  EXPECT_FALSE(window->hasEnded());
}

// One row per status code: the code, the printing flag, and the picture and button strings
// expected once that code pops up after a ready tick.
struct PopupCase {
  const char* name;
  int code;
  int printing;
  const char* picture;
  const char* buttons;
};

// Parameterised over PopupCase rows. The gtest case name comes from PopupCase::name.
class StatusRows : public StatusWindow, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(StatusRows, PictureAndButtons) {
  status(10001, 0);
  open();
  tick();
  status(GetParam().code, GetParam().printing);
  tick();
  EXPECT_TRUE(shown());
  EXPECT_EQ(picture(), GetParam().picture);
  EXPECT_EQ(buttons(), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StatusRows,
    ::testing::Values(PopupCase{"NearEndWhilePrinting", 10205, 1, "330 17 23 70 75", "1425 1426"},
                      PopupCase{"TrayTwoLowWhilePrinting", 62123, 1, "330 17 23 70 75", "1424 1426"},
                      PopupCase{"CoverOpenIdle", 40021, 0, "329 17 23 70 75", ""},
                      PopupCase{"NoCartridgeWhilePrinting", 40405, 1, "329 17 23 70 75", "1424 1426"}),
    testing_support::CaseNameFrom<&PopupCase::name>{});

TEST_F(StatusWindow, NearEndIndentsInformationLinesTwoAndThree) {
  resources("[FW_MSG]\nV_CONSUM_N_END=耗材将尽\nV_CONSUM_N_ENDi1=一\nV_CONSUM_N_ENDi2=二\n"
            "V_CONSUM_N_ENDi3=三\nV_CONSUM_N_ENDi4=四\n");
  status(10205, 1);
  open();
  EXPECT_EQ(text(kIdInformation), "一\r\n    二\r\n    三\r\n四\r\n");
}

// The printer is still on the fake bus, so the communication-error code 50001 is dropped. The
// shown row stays at the jam's 30 and the picture keeps the jam's image.
TEST_F(StatusWindow, CommunicationErrorIsIgnoredWhileThePrinterIsOnTheBus) {
  status(44114, 0);
  open();
  input("close");
  status(50001, 0);
  tick();
  EXPECT_EQ(window->shownIndex(), 30) << "code 0 is in no class: nothing changes";
  EXPECT_EQ(picture(), "329 17 23 70 75");
}

// With an empty device list, 50001 is taken as a real communication error. It draws row 64 but
// stays hidden, because only a user open (tray double-click) brings the window up.
TEST_F(StatusWindow, CommunicationErrorWithThePrinterAbsentDrawsRowSixtyFourAndHides) {
  bus.devices = std::vector<platform::usb::DeviceEntry>{};
  status(10001, 0);
  open();
  status(50001, 0);
  tick();
  EXPECT_EQ(window->shownIndex(), 64);
  EXPECT_FALSE(shown()) << "a communication error never pops up";
  EXPECT_TRUE(input("icon dblclick"));
  tick(2);
  EXPECT_TRUE(shown()) << "unless the user opened it";
  EXPECT_EQ(picture(), "329 17 23 70 75");
  // Once the user has opened the window, only 1427 is offered for this error.
  EXPECT_EQ(buttons(), "1427");
}

// The link is opened when the per-tick presence check finds the device again, and that check
// writes nothing to the bus. Only then can the cancel reach the printer.
TEST_F(StatusWindow, APrinterThatCameBackIsOpenedAtThePresenceCheckAndTakesTheCancel) {
  bus.devices = std::vector<platform::usb::DeviceEntry>{};
  EXPECT_EQ(usb.OpenLink(), 0) << "started before the printer was plugged in";
  status(50001, 1);
  open();
  EXPECT_FALSE(usb.linkUsable());

  bus.devices = testing_support::FakeUsbBus{}.devices;
  tick();
  EXPECT_TRUE(usb.linkUsable()) << "the presence check opened the link";
  EXPECT_TRUE(bus.written.empty()) << "looking costs no transaction";

  status(44114, 1);
  tick();
  // Cancel writes "CancelJob?" three times, so three replies are queued, one for each read.
  for (int pass = 0; pass < 3; ++pass) bus.reply("CODE=00001\r\n");
  ASSERT_TRUE(input("click 1426"));
  EXPECT_EQ(bus.written, std::vector<std::string>(3, "CancelJob?"));
  EXPECT_EQ(key("DRVMSG", "msgResult"), "68");
}

// Codes in no class are ignored: the window keeps the jam's title and buttons and stays shown.
TEST_F(StatusWindow, CodesInNoClassChangeNothing) {
  resources(kJamTexts);
  status(44114, 1);
  open();
  for (int code : {12345, 10000}) {
    status(code, 0);
    tick();
    EXPECT_TRUE(shown()) << code;
    EXPECT_EQ(text(kIdTitle), "卡纸\r\n代码 44114") << code;
    EXPECT_EQ(buttons(), "1424 1426") << code;
  }
}

// Run with no USB port, the window draws neither title nor information for the whole run. It keeps
// picture 328 and only the close button.
TEST_F(StatusWindow, NoUsbPortKeepsTheTextsEmptyForTheWholeRun) {
  // With no job printing: a printing field would redraw row 0 (V_NONE).
  resources(kJamTexts);
  status(44114, 0);
  open(false, 0);
  tick(3);
  EXPECT_EQ(text(kIdTitle), "");
  EXPECT_EQ(text(kIdInformation), "");
  EXPECT_EQ(picture(), "328 17 23 70 75");
  EXPECT_EQ(buttons(), "1427");
}

// Alert mode ends with kCommandOk already in initialisation on ready (10001) and printing (10023),
// writing msgResult and msgWorking as 0. Sleep (40000) keeps it open and shown until a printing
// code arrives.
TEST_F(StatusWindow, AlertModeEndsOnReadyAndPrintingButNotOnSleep) {
  for (int code : {10001, 10023}) {
    status(code, 0);
    open(true);
    EXPECT_TRUE(window->hasEnded()) << code << ": already in the initialisation";
    EXPECT_EQ(window->result(), platform::ui::kCommandOk);
    EXPECT_FALSE(shown());
    EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
    EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
    // Each code needs a fresh window, so the old one is closed before the next open.
    close();
  }
  status(40000, 0);
  open(true);
  tick(2);
  EXPECT_FALSE(window->hasEnded());
  EXPECT_TRUE(shown()) << "alert mode never hides itself";
  status(10023, 1);
  tick();
  EXPECT_TRUE(window->hasEnded());
}

// In alert mode a cancel while msgSending is 1 writes answer 4 and ends the window. msgCode stays
// at the status code.
TEST_F(StatusWindow, AlertModeAnswerEndsTheWindowAndKeepsTheAnswer) {
  status(44114, 1);
  set("DRVMSG", "msgSending", "1");
  open(true);
  EXPECT_TRUE(input("click 1426"));
  EXPECT_TRUE(window->hasEnded());
  EXPECT_EQ(key("DRVMSG", "msgResult"), "4") << "the OK command finds the answer written";
  EXPECT_EQ(key("DRVMSG", "msgCode"), "44114") << "alert mode writes no 1001";
}

// Each close while a job prints adds one to the redraw skip counter, and each tick adds one more.
// After 11 the counter drops to 0, so two closes and eleven ticks read 3..11 and then 0, 0.
TEST_F(StatusWindow, CloseWhilePrintingCountsRedrawSkipsUpToElevenThenRedraws) {
  status(44114, 1);
  open();
  input("close");
  EXPECT_EQ(window->redrawSkipCounter(), 1);
  input("icon dblclick");
  input("close");
  EXPECT_EQ(window->redrawSkipCounter(), 2);
  std::vector<int> counters;
  for (int i = 0; i < 11; ++i) {
    tick();
    counters.push_back(window->redrawSkipCounter());
  }
  EXPECT_EQ(counters, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0}));
}

// The first close writes msgResult 0. The second close leaves the planted "x" in place but still
// clears msgWorking and msgRun.
TEST_F(StatusWindow, ClosingTwiceWritesTheResultOnlyOnce) {
  status(44114, 0);
  open();
  input("close");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
  set("DRVMSG", "msgResult", "x");
  set("DRVMSG", "msgWorking", "1");
  set("DRVMSG", "msgRun", "1");
  input("icon dblclick");
  input("close");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "x");
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
}

// Esc overwrites the cancel's 68 with 0 and ends with kCommandCancel. Closing the window
// afterwards removes tray icon 840.
TEST_F(StatusWindow, EscAfterACancelAnswerOverwritesTheAnswerAndEnds) {
  status(44114, 1);
  open();
  input("click 1426");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "68");
  EXPECT_TRUE(input("key esc"));
  EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
  EXPECT_TRUE(window->hasEnded());
  EXPECT_EQ(window->result(), platform::ui::kCommandCancel);
  close();
  EXPECT_TRUE(lines().find("icon removed 840") != std::string::npos);
}

// While msgSending is 1, cancel only writes answer 4 and sends nothing. With 0, it writes
// "CancelJob?" to the bus, answer 68, msgRun 0 and msgCode 1001.
TEST_F(StatusWindow, CancelSendsTheRequestOnlyWhenTheDriverIsNotSending) {
  usb.OpenLink();
  status(44114, 1);
  open();
  set("DRVMSG", "msgSending", "1");
  input("click 1426");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "4");
  EXPECT_TRUE(bus.written.empty());
  set("DRVMSG", "msgSending", "0");
  input("click 1426");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "68");
  ASSERT_FALSE(bus.written.empty());
  EXPECT_EQ(bus.written.front().substr(0, 10), "CancelJob?");
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
  EXPECT_EQ(key("DRVMSG", "msgCode"), "1001");
}

// The first window of a day writes the fixture clock's date into DRVSET and clears TonerLow and
// PopupOrder. A second window on the same date writes nothing, and the next day resets again.
TEST_F(StatusWindow, DailyResetOncePerDay) {
  set("DRVSET", "TonerLow", "1");
  set("DRVSET", "PopupOrder", "1");
  open();
  close();
  EXPECT_EQ(key("DRVSET", "Year"), "2026");
  EXPECT_EQ(key("DRVSET", "Month"), "3");
  EXPECT_EQ(key("DRVSET", "Day"), "14");
  EXPECT_EQ(key("DRVSET", "TonerLow"), "0");
  EXPECT_EQ(key("DRVSET", "PopupOrder"), "0");
  set("DRVSET", "TonerLow", "1");
  open();
  close();
  EXPECT_EQ(key("DRVSET", "TonerLow"), "1") << "a second window the same day writes nothing";
  // Moving the date clock forward one day makes the stored date stale, so the next open resets.
  dateClock.advance(std::chrono::hours(24));
  open();
  EXPECT_EQ(key("DRVSET", "Day"), "15");
  EXPECT_EQ(key("DRVSET", "TonerLow"), "0");
}

// A tray double-click marks the window user-opened, and ready ticks leave it shown. Menu command
// 32776 shows it without that mark, so the next ready tick hides it.
TEST_F(StatusWindow, TrayDoubleClickKeepsTheWindowOverReadyTicksAndOpenDoesNot) {
  status(10001, 0);
  open();
  tick();
  ASSERT_FALSE(shown());
  input("icon dblclick");
  EXPECT_TRUE(window->openedByUser());
  tick(3);
  EXPECT_TRUE(shown());
  input("close");
  tick();
  EXPECT_FALSE(shown());

  input("icon rclick");
  ASSERT_TRUE(state().menu.has_value());
  EXPECT_EQ(state().menuAt, (platform::ui::Point{1880, 1060}));
  EXPECT_TRUE(input("pick 32776"));
  EXPECT_TRUE(shown());
  EXPECT_FALSE(window->openedByUser());
  tick();
  EXPECT_FALSE(shown()) << "after open, the next ready tick hides it";
}

// A single click on the icon does nothing. Dismissing the menu clears it without a command, after
// which a pick is refused.
TEST_F(StatusWindow, TrayMenuClosesWithoutACommandAndSingleClicksDoNothing) {
  status(10001, 0);
  open();
  tick();
  input("icon click");
  EXPECT_FALSE(shown());
  input("icon rclick");
  EXPECT_TRUE(input("dismiss"));
  EXPECT_FALSE(state().menu.has_value());
  EXPECT_FALSE(shown());
  EXPECT_FALSE(input("pick 32774")) << "no menu is open";
  EXPECT_FALSE(window->hasEnded());
}

// Menu command 32774 ends the window with result -1 and writes STMreaddata 0. It leaves msgWorking
// at 1 and msgResult unwritten, and removes the tray icon.
TEST_F(StatusWindow, TrayExitWritesTheReadDataFlagAndEndsWithWorkingStillSet) {
  status(44114, 1);
  open();
  input("icon rclick");
  EXPECT_TRUE(input("pick 32774"));
  EXPECT_TRUE(window->hasEnded());
  EXPECT_EQ(window->result(), -1);
  EXPECT_EQ(key("DRVMSG", "STMreaddata"), "0");
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "1");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "<none>");
  EXPECT_TRUE(state().icons.empty());
}

// Minimising hides the window. A double-click restores it from the minimised state as well as
// showing it.
TEST_F(StatusWindow, MinimiseHidesAndTheIconBringsItBack) {
  status(44114, 0);
  open();
  EXPECT_TRUE(input("minimise"));
  EXPECT_FALSE(shown());
  input("icon dblclick");
  EXPECT_TRUE(shown());
  EXPECT_FALSE(state().minimised);
}

// Changing MonitorTime between ticks restarts the timer, yet ticks stay one second apart: three
// ticks advance the timer clock exactly three seconds.
TEST_F(StatusWindow, MonitorTimeChangeRestartsTheTimerOneSecondApart) {
  status(10001, 0);
  open();
  auto start = timerClock.now();
  tick();
  set("DRVDRV", "MonitorTime", "7");
  tick();
  tick();
  EXPECT_EQ(timerClock.now() - start, std::chrono::seconds(3));
}

// The order button is enabled only when the resource texts carry a WEBSITE entry. It is never
// visible.
TEST_F(StatusWindow, OrderButtonIsEnabledOnlyWithAWebsiteAndStaysHidden) {
  open();
  EXPECT_FALSE(state().control(kIdOrder)->enabled);
  close();
  resources("[WEBSITE]\ncurrent=http://127.0.0.1/shop\n");
  open();
  EXPECT_TRUE(state().control(kIdOrder)->enabled);
  EXPECT_FALSE(visible(kIdOrder));
}

// One row per exchange-file JobInfo section, with the five group texts the window should show for
// it.
struct JobCase {
  const char* name;
  const char* jobInfo;  // lines of the JobInfo section
  const char* resolution;
  const char* copies;
  const char* source;
  const char* type;
  const char* size;
};

class JobInfo : public StatusWindow, public ::testing::WithParamInterface<JobCase> {};

TEST_P(JobInfo, GroupTexts) {
  // The exchange file is read in the ANSI code page, so the section is converted from UTF-8 before
  // it is written.
  testing_support::writeFile(root.exchangeFile(),
                             platform::text::utf8ToAnsi(std::string("[JobInfo]\n") + GetParam().jobInfo));
  open();
  tick();
  EXPECT_EQ(text(kIdResolution), GetParam().resolution);
  EXPECT_EQ(text(kIdCopies), GetParam().copies);
  EXPECT_EQ(text(kIdPaperSource), GetParam().source);
  EXPECT_EQ(text(kIdPaperType), GetParam().type);
  EXPECT_EQ(text(kIdPaperSize), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JobInfo,
    ::testing::Values(
        JobCase{"Defaults", "", "600x600 dpi", "1", "自动", "普通纸", "A4"},
        JobCase{"HighResolution", "xResolution=1\nyResolution=1200\n", "1200x1200 dpi", "1", "自动", "普通纸", "A4"},
        JobCase{"ZoomedSize", "ZoomOptions=1\nZoomPaperSize=5\nPaperSize=0\n", "600x600 dpi", "1", "自动", "普通纸", "LETTER"},
        JobCase{"SizePastTheTable", "PaperSize=22\n", "600x600 dpi", "1", "自动", "普通纸", "自定义纸张尺寸"},
        JobCase{"NegativeSize", "PaperSize=-1\nCopies=3\n", "600x600 dpi", "3", "自动", "普通纸", "自定义纸张尺寸"},
        JobCase{"UnknownSourceAndType", "PaperSource=3\nPaperType=9\n", "600x600 dpi", "1", "", "", "A4"}),
    testing_support::CaseNameFrom<&JobCase::name>{});


// The browser path is the registry's App Paths Path value with its trailing ';' dropped and
// "\Iexplore.exe" appended, followed by the address converted to UTF-8. A start failure makes
// OpenOrderSite return false, yet the start is still recorded.
TEST_F(StatusWindow, OrderOpensTheWebsiteWithTheBrowserTheRegistryNames) {
  platform::base::RecordingCommandStarter starter;
  platform::base::FakeRegistry registry;
  registry.set(platform::base::RegistryHive::LocalMachine,
               "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "Path",
               "C:\\Program Files\\Internet Explorer;");
  {
    // Each Installed swaps in a fake for the enclosed block only.
    testing_support::Installed installedStarter(platform::base::setCommandStarter, &starter);
    testing_support::Installed installedRegistry(platform::base::setRegistry, &registry);
    open();
    // The address as the resource text file holds it, in code page 936.
    EXPECT_TRUE(window->OpenOrderSite(platform::text::utf8ToAnsi("http://127.0.0.1/订购?a=1;b")));
    starter.result = platform::base::kFileNotFound;
    EXPECT_FALSE(window->OpenOrderSite("x"));
  }
  ASSERT_EQ(starter.started.size(), 2u);
  EXPECT_EQ(starter.started[0],
            "C:\\Program Files\\Internet Explorer\\Iexplore.exe http://127.0.0.1/订购?a=1;b")
      << "the started program gets UTF-8";
}

// The tray icon image follows the status class (error, warning or the plain id). Its tip joins the
// title lines with \n.
TEST_F(StatusWindow, TrayIconCarriesTheStatusKindAndItsTipTheTitleLines) {
  resources("[FW_MSG]\nV_JAM_TRAY1=卡纸\nV_JAM_TRAY1c2=代码 %s\nV_N_END_TONER=碳粉用尽\n"
            "V_N_END_TONERc2=请更换\nV_READY=就绪\n");
  status(10001, 0);
  open();
  struct Case {
    int code;
    int image;
    const char* tip;
  };
  // The last row repeats the jam after ready, so the icon must change back.
  const Case cases[] = {
      {44114, kTrayIconError, "卡纸\n代码 44114"},
      {10209, kTrayIconWarning, "碳粉用尽\n请更换"},
      {10001, kTrayIconId, "就绪"},
      {44114, kTrayIconError, "卡纸\n代码 44114"},
  };
  for (const auto& c : cases) {
    status(c.code, 1);
    tick();
    ASSERT_EQ(state().icons.size(), 1u);
    EXPECT_EQ(state().icons[0].imageId, c.image) << c.code;
    EXPECT_EQ(state().icons[0].tip, c.tip) << c.code;
    EXPECT_NE(loadImageResource(c.image), nullptr) << "the program ships icon " << c.image;
  }
  // Reading the log here leaves only what the next two ticks write for the check below.
  lines();
  tick(2);
  EXPECT_EQ(lines().find("icon changed"), std::string::npos) << "an unchanged status leaves the icon alone";
}

// With no resource texts the title is empty, so the tip falls back to the window caption.
TEST_F(StatusWindow, TrayIconOfAStatusWithoutTitleKeepsTheCaption) {
  status(44114, 1);
  open();
  ASSERT_EQ(state().icons.size(), 1u);
  EXPECT_EQ(state().icons[0].imageId, kTrayIconError);
  EXPECT_EQ(state().icons[0].tip, kWindowCaption) << "no resource texts: the title is empty";
}

constexpr const char* kAlarmTexts =
    "[FW_MSG]\nV_JAM_TRAY1=卡纸\nV_JAM_TRAY1c2=代码 %s\nV_JAM_TRAY1i1=取出卡纸\nV_JAM_TRAY1i2=关闭前盖\n"
    "V_N_END_TONER=碳粉用尽\nV_N_END_TONERc2=请更换\nV_READY=就绪\n";

// A jam gives a Critical notification. Its title joins the title lines with a space, its body
// joins the information lines with \n, and its actions mirror the shown buttons in order.
TEST_F(StatusWindow, JamNotificationIsCriticalWithTheShownButtonsAsActionsAndCancelActsAsTheButton) {
  resources(kAlarmTexts);
  status(10001, 0);
  open();
  EXPECT_FALSE(state().notification) << "a ready printer is no news";
  status(44114, 1);
  tick();
  ASSERT_TRUE(state().notification);
  const auto& n = *state().notification;
  EXPECT_EQ(n.title, "卡纸 代码 44114");
  EXPECT_EQ(n.body, "取出卡纸\n关闭前盖");
  EXPECT_EQ(n.urgency, platform::ui::Urgency::Critical);
  ASSERT_EQ(n.actions.size(), 2u);
  EXPECT_EQ(n.actions[0].commandId, kIdFirstContinue);
  EXPECT_EQ(n.actions[0].text, "继续打印");
  EXPECT_EQ(n.actions[1].commandId, kIdCancel);
  EXPECT_EQ(n.actions[1].text, "取消打印");

  // A notification action runs the same command as the button, so the keys match a click on 1426.
  // 1425 is not shown, so it has no action.
  EXPECT_TRUE(input("action 1426"));
  EXPECT_EQ(key("DRVMSG", "msgResult"), "68") << "what the cancel button writes";
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
  EXPECT_EQ(key("DRVMSG", "msgCode"), "1001");
  EXPECT_FALSE(input("action 1425")) << "no such action";
}

// Each step is one tick. shownSoFar counts notifications sent, so a repeated identical status adds
// none, and a change in printing or code replaces the notification.
TEST_F(StatusWindow, NotificationOncePerNewCodeReplacedOnChangeAndClosedWhenTheStatusClears) {
  resources(kAlarmTexts);
  status(10001, 0);
  open();
  struct Step {
    int code;
    int printing;
    bool shows;
    int shownSoFar;
    const char* title;
  };
  const Step steps[] = {
      {44114, 0, true, 1, "卡纸 代码 44114"},
      {44114, 0, true, 1, "卡纸 代码 44114"},  // the same jam: not again
      {44114, 1, true, 2, "卡纸 代码 44114"},  // a job prints: the actions come, replaced
      {10209, 0, true, 3, "碳粉用尽 请更换"},   // another code replaces it
      {10001, 0, false, 3, ""},                // cleared: withdrawn
      {44114, 0, true, 4, "卡纸 代码 44114"},  // after ready the jam is new again
  };
  for (const auto& step : steps) {
    status(step.code, step.printing);
    tick();
    SCOPED_TRACE(step.code);
    EXPECT_EQ(state().notification.has_value(), step.shows);
    EXPECT_EQ(state().notificationsShown, step.shownSoFar);
    if (state().notification) {
      EXPECT_EQ(state().notification->title, step.title);
    }
  }
  // Closing the window leaves the count at 4. Then a warning code, with no job printing, gives a
  // Normal notification with no actions.
  EXPECT_TRUE(input("close"));
  tick(3);
  EXPECT_EQ(state().notificationsShown, 4) << "closing the window does not bring the news back";
  status(10209, 0);
  tick();
  EXPECT_EQ(state().notification->urgency, platform::ui::Urgency::Normal) << "a warning";
  EXPECT_TRUE(state().notification->actions.empty()) << "no job prints: no buttons, no actions";
  close();
}

// With Notifications set to 0 in the profile, no notification is sent. The pop-up and the tray
// icon still follow the status.
TEST_F(StatusWindow, NotificationsTurnedOffInWinIniShowNoneWhileTheWindowStillPopsUp) {
  resources(kAlarmTexts);
  platform::profile::writeProfileString("DRVSTM_QZ3317VT", "Notifications", "0");
  status(44114, 1);
  open();
  tick();
  EXPECT_TRUE(shown());
  EXPECT_FALSE(state().notification);
  EXPECT_EQ(state().notificationsShown, 0);
  EXPECT_EQ(state().icons[0].imageId, kTrayIconError) << "the tray icon still tells";
}

// Alert mode has no pop-up rule, so it sends no notification either.
TEST_F(StatusWindow, AlertModeSendsNoNotificationAsItHasNoPopUpRule) {
  resources(kAlarmTexts);
  status(44114, 1);
  open(true);
  tick();
  EXPECT_EQ(state().notificationsShown, 0);
}

}  // namespace
}  // namespace monitor
