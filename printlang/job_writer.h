// Writes a job in the printer's language, streaming: it holds one block of
// encoded lines at most, never a page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "printlang/job.h"
#include "printlang/raster_lines.h"

namespace printlang {

class JobWriter {
 public:
  // `sink` takes the job's bytes and returns false when they cannot go out;
  // every call after that returns false.
  using Sink = std::function<bool(std::string_view)>;
  // Data blocks carry at most `blockSize` bytes.
  explicit JobWriter(Sink sink, std::size_t blockSize = 60 * 1024);

  bool startJob(const JobSettings& settings);
  bool startPage(const PageHeader& header);
  // One line of the page, `header.bytesPerLine()` bytes.
  bool addLine(std::span<const std::uint8_t> line);
  bool endPage();
  bool endJob();

 private:
  bool put(std::string_view bytes);
  bool sendBlock();

  Sink sink_;
  std::size_t blockSize_;
  bool ok_ = true;
  std::optional<LineEncoder> encoder_;
  std::string block_;
};

}  // namespace printlang
