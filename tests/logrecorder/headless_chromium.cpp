// Running chromium headless on a local page.
#include "headless_chromium.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace recorder_test {

namespace {

constexpr const char* kChromium = "/usr/bin/chromium";

// Runs chromium on `page` with a new temporary profile as both its user data folder and HOME; the
// caller's flags go after the fixed flags and before the page's file URL, so the URL ends the
// command line.
testing_support::RunResult runChromium(std::vector<std::string> request,
                                       const std::filesystem::path& page) {
  EXPECT_TRUE(std::filesystem::exists(kChromium)) << "Debian's chromium is missing";
  testing_support::TempFolder profile;
  std::vector<std::string> argv{kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                                "--disable-background-networking", "--disable-component-update",
                                "--disable-sync", "--no-first-run", "--disable-dev-shm-usage",
                                "--user-data-dir=" + profile.path().string()};
  argv.insert(argv.end(), request.begin(), request.end());
  argv.push_back("file://" + std::filesystem::absolute(page).string());
  return testing_support::runProgram(argv, {{"HOME", profile.path().string()}});
}

}  // namespace

std::string loadedDom(const std::filesystem::path& page) {
  auto run = runChromium({"--dump-dom"}, page);
  // A failed run fails the test but still returns whatever chromium printed, possibly empty.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out;
}

bool screenshot(const std::filesystem::path& page, const std::filesystem::path& png, int width,
                int height) {
  auto run = runChromium({"--screenshot=" + png.string(), "--hide-scrollbars",
                          "--window-size=" + std::to_string(width) + "," + std::to_string(height)},
                         page);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // An exit code of 0 alone does not show the PNG was written, so the file must exist too.
  return run.exitCode == 0 && std::filesystem::exists(png);
}

}  // namespace recorder_test
