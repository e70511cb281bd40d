// The driver end to end: a PDF printed with lp through a private cupsd with
// the project's filter and PPD (and Debian's cups-filters and ghostscript)
// reaches the simulated printer through the qz3317vt backend, with the
// bridge playing the driver; the pages match a reference rendering, the
// page counts of CUPS, the printer and the usage log agree, and each PPD
// option reaches the printer and the bridge's "JobInfo".
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "printlang/job_reader.h"
#include "private_cupsd.h"
#include "profile/profile.h"
#include "tests/support/csv_rows.h"
#include "tests/support/page_image.h"
#include "tests/support/printer_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

constexpr const char* kUri = "qz3317vt://QZ3317VT/sim%3A1%3A7";

// A document of `pages` pages: a heading, lines of text and a grey
// gradient picture, as PostScript, made into a PDF by Ghostscript.
std::string documentPostScript(int pages) {
  std::string ps =
      "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
      "/pic 4096 string def 0 1 4095 { /k exch def pic k k 64 mod k 64 idiv add 2 mul 255 min put } for\n";
  for (int p = 1; p <= pages; ++p) {
    ps += "/Helvetica-Bold findfont 28 scalefont setfont 72 760 moveto (Page " +
          std::to_string(p) + " of the QZ3317VT test) show\n"
          "/Times-Roman findfont 12 scalefont setfont\n"
          "0 1 20 { /i exch def 72 720 i 16 mul sub moveto "
          "(The quick brown fox jumps over the lazy dog, line ) show i 3 string cvs show } for\n"
          "gsave 150 120 translate 300 300 scale 64 64 8 [64 0 0 64 0 0] { pic } image grestore\n"
          "showpage\n";
  }
  return ps;
}

class DriverInCupsd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {QZ_GS, QZ_LPINFO}) {
      ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (make deps installs it)";
    }
    ASSERT_TRUE(fs::exists("/usr/lib/cups/filter/gstoraster"))
        << "cups-filters is missing (make deps installs it)";
    ASSERT_TRUE(printer.start());
    cupsd.addBackend("qz3317vt", QZ_BACKEND);
    cupsd.addDriver(QZ_FILTER, QZ_PPD);
    cupsd.setEnv("QZ3317VT_ROOT", printer.root().string());
    cupsd.setEnv("QZ3317VT_USB", "sim");
    ASSERT_TRUE(cupsd.start());
  }
  void TearDown() override {
    if (!bridge_) return;
    bridge_->writeInput("key esc\n");  // ends the status window it started
    bridge_->terminate();
  }

  // The bridge's world: the printer's root, the headless status window on
  // driven ticks, and no system bus (it polls the private cupsd).
  std::map<std::string, std::string> environment() const {
    return {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (printer.root() / "no-bus").string()},
            {"QZ3317VT_ROOT", printer.root().string()},
            {"QZ3317VT_UI", "headless"},
            {"QZ3317VT_UI_TICKS", "driven"},
            {"QZ3317VT_USB", "sim"}};
  }
  // Starts the bridge on the usage log database it is to record into, and
  // waits for its first status.
  void startBridge() {
    auto made = testing_support::runProgram({QZ_LOGDB, "init"}, environment());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    bridge_ = std::make_unique<testing_support::BackgroundProcess>(
        std::vector<std::string>{QZ_BRIDGE, "--server", cupsd.server(), "--active-poll", "50",
                                 "--idle-poll", "200"},
        environment(), printer.root() / "bridge.err");
    ASSERT_TRUE(waitFor([&] { return exchangeKey("DRVMSG", "msgCode") == "10001"; })) << bridgeLog();
  }
  std::string bridgeLog() const { return readFile(printer.root() / "bridge.err"); }
  std::string exchangeKey(const std::string& section, const std::string& key) const {
    return platform::profile::getString(printer.tempRoot().exchangeFile(), section, key, "<none>", 64);
  }
  // The usage log's PRINTDOC rows, as CSV lines.
  std::vector<std::string> printRows() const {
    auto listed = testing_support::runProgram({QZ_LOGDB, "export", "PRINTDOC", "--csv"}, environment());
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    return testing_support::csvRows(listed.out);
  }
  // Polls `done` for at most a minute.
  static bool waitFor(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < limit) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

  testing_support::RunResult client(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"-h", cupsd.server()});
    return testing_support::runProgram(args, {});
  }

  fs::path pdf(int pages) {
    fs::path ps = cupsd.folder() / "document.ps";
    fs::path out = cupsd.folder() / ("document" + std::to_string(pages) + ".pdf");
    writeFile(ps, documentPostScript(pages));
    auto made = testing_support::runProgram(
        {QZ_GS, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
         "-sOutputFile=" + out.string(), ps.string()}, {});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return out;
  }

  bool addQueue() {
    auto added = client({QZ_LPADMIN, "-p", "QZ", "-E", "-v", kUri, "-m", "qz3317vt/qz3317vt.ppd"});
    EXPECT_EQ(added.exitCode, 0) << added.err << readFile(cupsd.folder() / "log/error_log");
    return added.exitCode == 0;
  }

  // Prints `file` with `options`; waits until the printer logs job `number`.
  std::string print(const fs::path& file, const std::vector<std::string>& options, int number) {
    submit(file, options);
    return printerLine(number);
  }
  void submit(const fs::path& file, const std::vector<std::string>& options) {
    std::vector<std::string> args{QZ_LP, "-d", "QZ"};
    for (const auto& option : options) args.insert(args.end(), {"-o", option});
    args.push_back(file.string());
    auto printed = client(args);
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
  }
  // The printer's line for job `number` in its job log, once it has ended.
  std::string printerLine(int number) {
    std::string prefix = "job " + std::to_string(number) + " ";
    for (int i = 0; i < 1800; ++i) {
      std::string log = readFile(printer.root() / ".usb-sim/jobs.log");
      auto at = log.find(prefix);
      if (at != std::string::npos) return log.substr(at, log.find('\n', at) - at);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "job " << number << " did not reach the printer\n"
                  << readFile(cupsd.folder() / "log/error_log");
    return {};
  }

  testing_support::PrinterProcess printer;
  bridge_test::PrivateCupsd cupsd;
  std::unique_ptr<testing_support::BackgroundProcess> bridge_;
};

// The pages of a PRINTDOC row ("user,computer,document,time,pages,copies,result").
std::string pagesOfRow(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(row.substr(start, comma - start));
  fields.push_back(row.substr(start));
  return fields.size() >= 3 ? fields[fields.size() - 3] : "<no pages in " + row + ">";
}

TEST_F(DriverInCupsd, LpinfoListsThePpdAndLpadminTakesIt) {
  auto models = client({QZ_LPINFO, "-m"});
  EXPECT_NE(models.out.find("qz3317vt/qz3317vt.ppd QZ3317VT"), std::string::npos)
      << models.out << models.err;
  EXPECT_TRUE(addQueue());
}

TEST_F(DriverInCupsd, APdfPrintsPageForPageAsAReferenceRendersItAndEveryCountAgrees) {
  ASSERT_TRUE(addQueue());
  startBridge();
  fs::path document = pdf(3);
  std::string line = print(document, {}, 1);
  // The printer's own count of the job's pages.
  EXPECT_TRUE(line.starts_with("job 1 pages 3 ") && line.ends_with(" completed")) << line;
  // CUPS's page log: the job's total ("QZ user 1 [date] total 3 ..."), from
  // the pages the backend reported off the printer's counter.
  std::smatch total;
  std::string pageLog;
  for (int i = 0; i < 100; ++i) {
    pageLog = readFile(cupsd.folder() / "log/page_log");
    if (std::regex_search(pageLog, total, std::regex("QZ \\S+ 1 \\[.*\\] total (\\d+) "))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(total.size(), 2u) << pageLog;
  EXPECT_EQ(total[1], "3") << pageLog;
  // The usage log row the bridge had the recorder write: the same pages,
  // one copy, printed.
  ASSERT_TRUE(waitFor([&] { return printRows().size() == 1; })) << bridgeLog();
  std::string row = printRows()[0];
  EXPECT_EQ(pagesOfRow(row), "3") << row;
  EXPECT_TRUE(row.ends_with(",1,打印成功")) << row;
  // The reference: Ghostscript's own rendering of the same PDF at 600 dpi.
  fs::path reference = cupsd.folder() / "reference";
  fs::create_directories(reference);
  auto rendered = testing_support::runProgram(
      {QZ_GS, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pbmraw", "-r600",
       "-sOutputFile=" + (reference / "page%d.pbm").string(), document.string()}, {});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  for (int p = 1; p <= 3; ++p) {
    std::string error;
    auto printed = testing_support::readPagePng(
        printer.root() / ".usb-sim/pages" / ("job1-page" + std::to_string(p) + ".png"), error);
    ASSERT_TRUE(printed) << error;
    auto expected = testing_support::readPbm(reference / ("page" + std::to_string(p) + ".pbm"), error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(printed->xDpi, 600);
    double share = testing_support::differingShare(*printed, *expected, 2);
    EXPECT_LT(share, 0.01) << "page " << p << ": " << share * 100 << " % of the dots differ; "
                           << printed->width << "x" << printed->height << " against "
                           << expected->width << "x" << expected->height;
    RecordProperty("page" + std::to_string(p) + "_differing_percent", std::to_string(share * 100));
  }
}

// The settings a job carried to the printer.
printlang::JobSettings settingsOf(const fs::path& job) {
  class Settings : public printlang::PageSink {
   public:
    void jobStarted(const printlang::JobSettings& s) override { settings = s; }
    void pageStarted(const printlang::PageHeader&) override {}
    void line(std::span<const std::uint8_t>) override {}
    void pageEnded() override {}
    void jobEnded() override {}
    printlang::JobSettings settings;
  } sink;
  auto problem = printlang::readWholeJob(readFile(job), sink);
  EXPECT_FALSE(problem) << *problem;
  return sink.settings;
}

// The "JobInfo" keys the bridge wrote at a job's start, in one line.
constexpr const char* kJobInfoKeys[] = {"PaperSize", "PaperSource", "PaperType",
                                        "xResolution", "yResolution", "Copies"};

TEST_F(DriverInCupsd, EachOptionOfThePpdReachesThePrinterAndTheBridgesJobInfo) {
  ASSERT_TRUE(addQueue());
  startBridge();
  fs::path document = pdf(1);
  struct Case {
    std::vector<std::string> options;
    std::string resolution, media, type, tray;
    int copies;
    std::string collate;
    std::string jobInfo;  // kJobInfoKeys' values
  };
  const std::vector<Case> cases{
      {{}, "600x600", "na_a4_210x297mm", "Plain", "auto", 1, "Off", "0 0 0 0 600 1"},
      {{"PageSize=Letter"}, "600x600", "na_letter_8.5x11in", "Plain", "auto", 1, "Off", "5 0 0 0 600 1"},
      {{"media=Legal"}, "600x600", "na_legal_8.5x14in", "Plain", "auto", 1, "Off", "7 0 0 0 600 1"},
      {{"PageSize=EnvDL"}, "600x600", "na_dl_110x220mm", "Plain", "auto", 1, "Off", "16 0 0 0 600 1"},
      {{"InputSlot=Manual"}, "600x600", "na_a4_210x297mm", "Plain", "manual", 1, "Off", "0 2 0 0 600 1"},
      {{"InputSlot=Cassette"}, "600x600", "na_a4_210x297mm", "Plain", "cassette", 1, "Off", "0 1 0 0 600 1"},
      {{"MediaType=Thick"}, "600x600", "na_a4_210x297mm", "Thick", "auto", 1, "Off", "0 0 1 0 600 1"},
      // The window shows (xResolution + 1) * 600 across.
      {{"Resolution=1200x600dpi"}, "1200x600", "na_a4_210x297mm", "Plain", "auto", 1, "Off", "0 0 0 1 600 1"},
      {{"copies=3", "collate=true"}, "600x600", "na_a4_210x297mm", "Plain", "auto", 3, "On", "0 0 0 0 600 3"},
  };
  int number = 0;
  for (const auto& c : cases) {
    ++number;
    std::string what = c.options.empty() ? "defaults" : c.options.front();
    // What an earlier job left must not count as this one's. A jam as the
    // job starts holds it at the printer until the bridge has seen it under
    // way: the bridge writes "JobInfo" before the jam's "msgCode".
    const fs::path exchange = printer.tempRoot().exchangeFile();
    for (const char* key : kJobInfoKeys)
      ASSERT_TRUE(platform::profile::writeString(exchange, "JobInfo", key, "-"));
    ASSERT_TRUE(platform::profile::writeString(exchange, "DRVMSG", "msgCode", "0"));
    printer.rewriteScenario("job.raise = 44114\njob.raise-after-bytes = 1\n");
    submit(document, c.options);
    ASSERT_TRUE(waitFor([&] { return exchangeKey("DRVMSG", "msgCode") == "44114"; }))
        << what << "\n" << bridgeLog();
    std::string jobInfo;
    for (const char* key : kJobInfoKeys)
      jobInfo += (jobInfo.empty() ? "" : " ") + exchangeKey("JobInfo", key);
    EXPECT_EQ(jobInfo, c.jobInfo)
        << what << " (PaperSize PaperSource PaperType xResolution yResolution Copies)";
    printer.rewriteScenario("");
    std::string line = printerLine(number);
    EXPECT_TRUE(line.ends_with(" completed")) << what << ": " << line;
    auto settings = settingsOf(printer.root() / ".usb-sim/jobs" / (std::to_string(number) + ".prn"));
    EXPECT_EQ(settings.resolution, c.resolution) << what;
    EXPECT_EQ(settings.mediaSize, c.media) << what;
    EXPECT_EQ(settings.mediaType, c.type) << what;
    EXPECT_EQ(settings.tray, c.tray) << what;
    EXPECT_EQ(settings.copies, c.copies) << what;
    EXPECT_EQ(settings.collate, c.collate) << what;
    // The bridge recorded the job: one row per case.
    EXPECT_TRUE(waitFor([&] { return printRows().size() == static_cast<std::size_t>(number); }))
        << what << "\n" << bridgeLog();
  }
}

}  // namespace
