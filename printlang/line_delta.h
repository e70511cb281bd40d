// The "LineDelta" line coding (docs/printer-language.md): each line is
// coded against one of the eight lines above it, as copies of that line's
// bytes, bytes with one or two dots changed, runs and literal bytes. Text
// lines differ from the line above in a few bytes; a halftoned picture
// repeats its screen every few lines, so the line eight above often
// matches where the line above does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace printlang {

// The most lines above a line that it may be coded against.
inline constexpr std::size_t kDeltaReferences = 8;

// The last lines of a page, newest first, and a slot for the next one.
class LineHistory {
 public:
  explicit LineHistory(std::size_t bytesPerLine);

  // The line `distance` lines above the next one (1 is the newest); valid
  // for 1 to kDeltaReferences and at most `lines()`.
  const std::uint8_t* above(std::size_t distance) const { return slots_.data() + offset(distance); }
  // The next line's bytes, written before `push()`.
  std::uint8_t* next() { return slots_.data() + offset(0); }
  void push();
  // Lines pushed so far on the page.
  std::size_t lines() const { return lines_; }

 private:
  std::size_t offset(std::size_t distance) const;

  std::size_t bytesPerLine_;
  std::vector<std::uint8_t> slots_;
  std::size_t newest_ = 0;
  std::size_t lines_ = 0;
};

// Encodes the lines of one page, one at a time, appending to a block.
class LineDeltaEncoder {
 public:
  explicit LineDeltaEncoder(std::size_t bytesPerLine);

  void add(std::span<const std::uint8_t> line, std::string& block);
  // Writes the repeats of the line above it holds back.
  void flush(std::string& block);
  // The most bytes one line can take in a block.
  std::size_t worstLine() const;

 private:
  std::size_t closestReference(const std::uint8_t* line);
  std::size_t literalLine() const;
  void code(const std::uint8_t* line, const std::uint8_t* reference, std::string& block) const;

  std::size_t bytesPerLine_;
  LineHistory history_;
  std::size_t repeats_ = 0;
  std::size_t lastReference_ = 1;
};

// Decodes the records of one page, a line at a time.
class LineDeltaDecoder {
 public:
  explicit LineDeltaDecoder(std::size_t bytesPerLine);

  // One decoded line, `count` times over; valid until the next record.
  struct Record {
    const std::uint8_t* line = nullptr;
    std::size_t count = 0;
  };
  // Decodes the record at `at` of `block` (at least one byte is left), of
  // at most `linesLeft` lines, into `lines`, and moves `at` past it; an
  // error text when the record is malformed.
  std::optional<std::string> record(std::string_view block, std::size_t& at,
                                    std::size_t linesLeft, Record& lines);

 private:
  std::size_t bytesPerLine_;
  LineHistory history_;
};

}  // namespace printlang
