// The raster of a page in the job language: 1-bit lines, the most
// significant bit the leftmost dot, 1 black; and the compressions of a
// page's data ("None", "RunLength" and "LineDelta",
// docs/printer-language.md). Lines never straddle two data blocks, so each
// block decodes on its own given the lines before it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printlang/line_delta.h"

namespace printlang {

enum class Compression { None, RunLength, LineDelta };

std::optional<Compression> compressionNamed(std::string_view word);
std::string_view compressionName(Compression compression);

// Encodes the lines of one page, one at a time, appending to a block.
class LineEncoder {
 public:
  LineEncoder(std::size_t bytesPerLine, Compression compression);

  void add(std::span<const std::uint8_t> line, std::string& block);
  // Writes what the encoder holds back (a run of repeated lines) before the
  // block goes out or the page ends.
  void flush(std::string& block);
  // The most bytes one line can take in a block.
  std::size_t worstLine() const;

 private:
  void literal(std::span<const std::uint8_t> line, std::string& block);

  std::size_t bytesPerLine_;
  Compression compression_;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> delta_;
  int repeats_ = 0;
  std::optional<LineDeltaEncoder> lineDelta_;
};

// Decodes the blocks of one page into lines.
class LineDecoder {
 public:
  using LineSink = std::function<void(std::span<const std::uint8_t>)>;

  LineDecoder(std::size_t bytesPerLine, std::size_t lines, Compression compression);

  // Decodes one block; an error text when it is malformed or holds more
  // lines than the page has left.
  std::optional<std::string> decode(std::string_view block, const LineSink& sink);
  std::size_t linesLeft() const { return linesLeft_; }

 private:
  std::optional<std::string> unpackLine(std::string_view block, std::size_t& at);
  std::optional<std::string> decodeLineDelta(std::string_view block, const LineSink& sink);

  std::size_t bytesPerLine_;
  std::size_t linesLeft_;
  Compression compression_;
  std::vector<std::uint8_t> line_;
  std::optional<LineDeltaDecoder> lineDelta_;
};

}  // namespace printlang
