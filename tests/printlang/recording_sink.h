// A page sink that keeps what the reader hands it, for the tests.
#pragma once

#include <string>
#include <vector>

#include "printlang/job_reader.h"

namespace printlang_test {

// One page as the reader handed it: its header, each line's bytes as a string, and whether its end
// arrived.
struct RecordedPage {
  printlang::PageHeader header;
  std::vector<std::string> lines;
  bool ended = false;
};

// Keeps every call the reader makes; line and pageEnded act on the last page, so pageStarted must
// come first.
class RecordingSink : public printlang::PageSink {
 public:
  void jobStarted(const printlang::JobSettings& started) override {
    settings = started;
    // settings holds the last job started, and jobs counts the starts that ends is compared with.
    ++jobs;
  }
  void pageStarted(const printlang::PageHeader& header) override { pages.push_back({header, {}}); }
  void line(std::span<const std::uint8_t> bits) override {
    pages.back().lines.emplace_back(bits.begin(), bits.end());
  }
  void pageEnded() override { pages.back().ended = true; }
  void jobEnded() override { ++ends; }

  printlang::JobSettings settings;
  std::vector<RecordedPage> pages;
  int jobs = 0;
  int ends = 0;
};

}  // namespace printlang_test
