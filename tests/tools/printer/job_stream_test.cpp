// The simulated printer's job model without a bus: framing, page count,
// the job fault and what it refuses, cancel, and the job keys.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
  // Data without a job start is a job of its own; an end without a job
  // ends nothing.
  write(block("z") + "Event=EndOfJob;" + "Event=EndOfJob;");
  EXPECT_EQ(readFile(folder / "jobs/2.prn"), "z");
  EXPECT_EQ(readFile(folder / "jobs.log"),
            "job 1 pages 0 bytes 3 canceled\njob 2 pages 1 bytes 1 completed\n");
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
