// The simulated printer's job model without a bus: framing, page count,
// the job fault and what it refuses, cancel, and the job keys.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "printlang/job_writer.h"
#include "tests/support/page_image.h"
#include "tests/support/temp_root.h"
#include "tools/printer/job_stream.h"
#include "tools/printer/printer_model.h"
#include "tools/printer/scenario.h"

namespace {

using namespace printer;
using testing_support::readFile;

std::string block(std::string_view data) {
  return "RasterObject.Data=" + std::to_string(data.size()) + ";" + std::string(data);
}

class JobModel : public ::testing::Test {
 protected:
  void use(const std::string& text) {
    std::string error;
    auto parsed = parseScenario(text, error);
    ASSERT_TRUE(parsed) << error;
    scenario = *parsed;
    model = PrinterModel(scenario, scenario.devices.front());
  }
  // Writes bytes as the interface's buffer receives them.
  std::vector<std::string> write(std::string_view bytes) {
    buffer += bytes;
    return jobs.take(buffer, model, scenario);
  }
  std::string status() { return model.answerPrinting("Status?", scenario).reply; }

  testing_support::TempFolder folder;
  Scenario scenario = defaultScenario();
  PrinterModel model{scenario, scenario.devices.front()};
  JobStream jobs{folder.path()};
  std::string buffer;
};

TEST_F(JobModel, TakesTheJobsStatementsAndDataAndCountsItsPages) {
  use("value.TotalPages = 10\nvalue.TonerRemain = 12\njob.toner-per-page = 5\n");
  EXPECT_EQ(write("Event=StartOfJob;"), std::vector<std::string>{"Event=StartOfJob;"});
  // A page end split across two blocks, and a block written in pieces.
  std::string second = block("OfPage;tail");
  EXPECT_TRUE(write(block("first Event=EndOfPage;second Event=End")).empty());
  EXPECT_TRUE(write(second.substr(0, 7)).empty());
  EXPECT_TRUE(write(second.substr(7)).empty());
  // A query between blocks stays for the next read.
  EXPECT_TRUE(write("Status?").empty());
  EXPECT_EQ(buffer, "Status?");
  buffer.clear();
  EXPECT_EQ(write("Event=EndOfJob;"), std::vector<std::string>{"Event=EndOfJob;"});
  EXPECT_EQ(readFile(folder / "jobs/1.prn"),
            "first Event=EndOfPage;second Event=EndOfPage;tail");
  // Two page ends and the tail: three pages; the toner stops at 0.
  EXPECT_EQ(readFile(folder / "jobs.log"), "job 1 pages 3 bytes 49 completed\n");
  EXPECT_EQ(model.value("TotalPages"), "13");
  EXPECT_EQ(model.value("TonerRemain"), "0");
}

TEST_F(JobModel, AFaultRaisedAfterAPageRefusesDataButNotQueriesUntilItClears) {
  use("job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 1\njob.clear-after-ms = 1\n");
  write("Event=StartOfJob;");
  EXPECT_TRUE(model.takesJobData(scenario));
  write(block("one Event=EndOfPage;"));
  EXPECT_NE(status().find("Status=Jam;CODE=44114"), std::string::npos);
  // It clears after its time (a millisecond) and is not raised again in
  // this job.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(model.takesJobData(scenario));
  write(block("two Event=EndOfPage;"));
  EXPECT_TRUE(model.takesJobData(scenario));
  EXPECT_NE(status().find("CODE=00001"), std::string::npos);
}

TEST_F(JobModel, WhatARaisedFaultRefuses) {
  use("job.raise = 40021\njob.raise-after-bytes = 3\n");
  write("Event=StartOfJob;");
  EXPECT_TRUE(jobs.isJobData(block("x")));
  write(block("abc"));
  EXPECT_FALSE(model.takesJobData(scenario));
  EXPECT_NE(status().find("CODE=40021"), std::string::npos);
  // Data and the job's end are refused, queries are not.
  EXPECT_TRUE(jobs.isJobData(block("d")));
  EXPECT_TRUE(jobs.isJobData("Event=EndOfJob;"));
  EXPECT_FALSE(jobs.isJobData("Status?"));
  EXPECT_FALSE(jobs.isJobData("CancelJob?"));
  // The rest of a block under way always goes in.
  std::string half = block("defg").substr(0, 20);
  write(half);
  EXPECT_FALSE(jobs.isJobData("g"));

  use("job.raise = 40021\njob.raise-after-bytes = 1\njob.stop-data = 0\n");
  write(block("x"));
  EXPECT_TRUE(model.takesJobData(scenario));
}

TEST_F(JobModel, CancelEndsTheOpenJobCanceled) {
  write("Event=StartOfJob;" + block("abc"));
  jobs.cancel();
  EXPECT_EQ(readFile(folder / "jobs.log"), "job 1 pages 0 bytes 3 canceled\n");
  // Data after a job's end belongs to no job: it is refused, and the next
  // status says so, once; an end without a job ends nothing.
  write(block("z") + "Event=EndOfJob;" + "Event=EndOfJob;");
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "jobs/2.prn"));
  EXPECT_EQ(readFile(folder / "jobs.log"), "job 1 pages 0 bytes 3 canceled\n");
  EXPECT_NE(status().find("Status=JobRefused;CODE=50001"), std::string::npos);
  EXPECT_NE(status().find("CODE=00001"), std::string::npos);
}

// A job in the printer's language: `pages` pages of `width` x `height`
// dots with a diagonal line, page p shifted by p dots.
std::string languageJob(const printlang::JobSettings& settings, int pages, std::size_t width,
                        std::size_t height,
                        printlang::Compression compression = printlang::Compression::LineDelta) {
  std::string job;
  printlang::JobWriter writer([&](std::string_view bytes) { job += bytes; return true; }, 40);
  writer.startJob(settings);
  for (int p = 0; p < pages; ++p) {
    printlang::PageHeader header;
    header.compression = compression;
    header.width = width;
    header.height = height;
    writer.startPage(header);
    for (std::size_t y = 0; y < height; ++y) {
      std::vector<std::uint8_t> line(header.bytesPerLine(), 0);
      std::size_t x = (y + static_cast<std::size_t>(p)) % width;
      line[x / 8] = static_cast<std::uint8_t>(0x80 >> (x % 8));
      writer.addLine(line);
    }
    writer.endPage();
  }
  writer.endJob();
  return job;
}

TEST_F(JobModel, PrintsAJobInItsLanguageAsOnePicturePerPageAndCountsTheCopies) {
  use("value.TotalPages = 10\n");
  printlang::JobSettings settings;
  settings.resolution = "1200x600";
  settings.copies = 2;
  // Jobs written in the older RunLength coding print as before.
  const printlang::Compression codings[] = {printlang::Compression::LineDelta,
                                            printlang::Compression::RunLength};
  for (int number = 1; number <= 2; ++number) {
    auto coding = codings[number - 1];
    SCOPED_TRACE(std::string(printlang::compressionName(coding)));
    std::string job = languageJob(settings, 2, 61, 30, coding);
    std::string jobName = "job" + std::to_string(number);
    // Written in pieces that cut statements, with a query between two.
    std::size_t firstPage = job.find("RasterObject.Compression");
    write(job.substr(0, firstPage));
    write("Status?");
    EXPECT_EQ(buffer, "Status?");
    buffer.clear();
    for (std::size_t at = firstPage; at < job.size(); at += 7) write(job.substr(at, 7));
    EXPECT_TRUE(buffer.empty());
    EXPECT_NE(readFile(folder / "jobs.log")
                  .find("job " + std::to_string(number) + " pages 4 bytes " +
                        std::to_string(job.size()) + " completed\n"),
              std::string::npos);
    EXPECT_EQ(readFile(folder / "jobs" / (std::to_string(number) + ".prn")), job);
    EXPECT_EQ(model.value("TotalPages"), std::to_string(10 + 4 * number));
    for (int p = 0; p < 2; ++p) {
      std::string error;
      auto page = testing_support::readPagePng(
          folder / "pages" / (jobName + "-page" + std::to_string(p + 1) + ".png"), error);
      ASSERT_TRUE(page) << error;
      EXPECT_EQ(page->width, 61u);
      EXPECT_EQ(page->height, 30u);
      EXPECT_EQ(page->xDpi, 1200);
      EXPECT_EQ(page->yDpi, 600);
      for (std::size_t y = 0; y < 30; ++y) {
        for (std::size_t x = 0; x < 61; ++x) {
          ASSERT_EQ(page->black(x, y), x == (y + static_cast<std::size_t>(p)) % 61)
              << "page " << p << " at " << x << "," << y;
        }
      }
    }
  }
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(JobModel, RefusesAMalformedJobLogsWhyAndSaysSoOnceOnTheNextStatus) {
  printlang::JobSettings settings;
  settings.mediaSize = "na_a5_148x210mm";
  const std::string good = languageJob(settings, 2, 64, 20);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a bad length", replacedOnce(good, "RasterObject.Data=", "RasterObject.Data=x")},
      {"an unknown word", replacedOnce(good, "MediaType=", "MediaTypo=")},
      // A5 is 3496 dots wide at 600 dpi.
      {"a page larger than its media", replacedOnce(good, "Width=64", "Width=4000")},
      {"a line too many", replacedOnce(good, "Height=20", "Height=19")},
      // The page's first line coded against a line above the page.
      {"a copy from above on the first line", replacedOnce(good, std::string(";\0", 2), ";\x01")},
  };
  int number = 0;
  for (const auto& [what, job] : cases) {
    ++number;
    write(job);
    EXPECT_TRUE(buffer.empty()) << what;
    std::string log = readFile(folder / "jobs.log");
    std::string expected = "job " + std::to_string(number) + " pages ";
    EXPECT_NE(log.find(expected), std::string::npos) << what << "\n" << log;
    EXPECT_NE(log.substr(log.find(expected)).find("refused: "), std::string::npos) << what << "\n" << log;
    EXPECT_NE(status().find("Status=JobRefused;CODE=50001"), std::string::npos) << what;
    EXPECT_NE(status().find("CODE=00001"), std::string::npos) << what;
  }
  // No picture is left of a page that was cut off.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "pages")) {
    std::string error;
    EXPECT_TRUE(testing_support::readPagePng(entry.path(), error)) << error;
  }
  // The printer takes the next good job.
  write(good);
  EXPECT_NE(readFile(folder / "jobs.log").find("job 6 pages 2 bytes"), std::string::npos);
}

TEST_F(JobModel, AJobInItsLanguageGoesOnAcrossAReload) {
  const std::string job = languageJob({}, 2, 16, 4);
  std::size_t secondPage = job.find("RasterObject.Compression", job.find("EndOfPage"));
  write(job.substr(0, secondPage));
  // A reload moves each device's job stream into the new devices.
  JobStream moved(std::move(jobs));
  buffer += job.substr(secondPage);
  moved.take(buffer, model, scenario);
  EXPECT_NE(readFile(folder / "jobs.log").find("job 1 pages 2 bytes"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "pages/job1-page2.png"));
}

TEST(JobKeys, ParseAndRefuseOutOfRange) {
  std::string error;
  auto scenario = parseScenario(
      "job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 2\n"
      "job.raise-after-bytes = 9\njob.clear-after-ms = 1500\njob.stop-data = 0\n"
      "job.toner-per-page = 7\njob.keep-data = 0\n",
      error);
  ASSERT_TRUE(scenario) << error;
  EXPECT_EQ(scenario->jobFault.code, 44114);
  EXPECT_EQ(scenario->jobFault.name, "Jam");
  EXPECT_EQ(scenario->jobFault.afterPages, 2U);
  EXPECT_EQ(scenario->jobFault.afterBytes, 9U);
  EXPECT_EQ(scenario->jobFault.clearAfter.count(), 1500);
  EXPECT_FALSE(scenario->jobFault.stopsData);
  EXPECT_EQ(scenario->tonerPerPage, 7);
  EXPECT_FALSE(scenario->keepJobData);
  for (const char* line : {"job.raise = 100000", "job.toner-per-page = 101", "job.stop-data = 2",
                           "job.unknown = 1", "job.clear-after-ms = -1"}) {
    EXPECT_FALSE(parseScenario(line, error)) << line;
  }
}

}  // namespace
