// Fuzz target: any bytes as a whole job for the printer's reader. It may
// refuse them, never crash, and a job it started it always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printlang/job_reader.h"

namespace {

class CountingSink : public printlang::PageSink {
 public:
  void jobStarted(const printlang::JobSettings&) override { ++jobs; }
  void pageStarted(const printlang::PageHeader& header) override { width = header.bytesPerLine(); }
  void line(std::span<const std::uint8_t> bits) override {
    if (bits.size() != width) std::abort();
  }
  void pageEnded() override {}
  void jobEnded() override { ++ends; }
  int jobs = 0;
  int ends = 0;
  std::size_t width = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CountingSink sink;
  printlang::readWholeJob({reinterpret_cast<const char*>(data), size}, sink);
  if (sink.jobs != sink.ends) std::abort();
  return 0;
}
