// The "None" and "RunLength" line codings, and the choice of coding
// ("LineDelta" is in line_delta.cpp).
//
// RunLength: each record begins with one byte. 0 is followed by one line
// in PackBits (a control byte c of 0 to 127: c + 1 bytes as they are; 129
// to 255: the next byte 257 - c times; 128 never occurs), which gives
// exactly the line's bytes XOR the line before. 1 to 255 repeat the line
// before that many times; before the first line of a page that line is
// white. White lines cost a byte, and the XOR turns the many dots a text
// line shares with the line above into white runs.
#include "printlang/raster_lines.h"

#include <algorithm>
#include <cstring>

namespace printlang {

namespace {

// A repeat record's byte holds 1 to 255 lines, so add flushes the count when it reaches this.
constexpr int kMaxRepeats = 255;
// Control bytes 0 to 127 carry 1 to 128 literal bytes.
constexpr std::size_t kMaxLiteral = 128;
// Runs of 2 to 128 give control bytes 255 down to 129, so 128 is never written.
constexpr std::size_t kMaxRun = 128;

// Runs of three or more, or of two with no literals pending, become run records; other bytes
// gather from literalStart and go out in chunks of up to 128. The bytes x x y z z z give FF x, 00
// y, FE z.
void packBits(std::span<const std::uint8_t> line, std::string& out) {
  std::size_t at = 0;
  std::size_t literalStart = 0;
  auto emitLiteral = [&](std::size_t end) {
    while (literalStart < end) {
      std::size_t count = std::min(end - literalStart, kMaxLiteral);
      out.push_back(static_cast<char>(count - 1));
      out.append(reinterpret_cast<const char*>(line.data() + literalStart), count);
      literalStart += count;
    }
  };
  while (at < line.size()) {
    std::size_t run = 1;
    while (at + run < line.size() && run < kMaxRun && line[at + run] == line[at]) ++run;
    // A run of two inside literals costs as much as the literals.
    if (run >= 3 || (run == 2 && literalStart == at)) {
      emitLiteral(at);
      out.push_back(static_cast<char>(257 - run));
      out.push_back(static_cast<char>(line[at]));
      at += run;
      literalStart = at;
    } else {
      at += run;
    }
  }
  emitLiteral(line.size());
}

}  // namespace

std::optional<Compression> compressionNamed(std::string_view word) {
  if (word == "None") return Compression::None;
  if (word == "RunLength") return Compression::RunLength;
  if (word == "LineDelta") return Compression::LineDelta;
  return std::nullopt;
}

std::string_view compressionName(Compression compression) {
  switch (compression) {
    case Compression::None: return "None";
    case Compression::RunLength: return "RunLength";
    case Compression::LineDelta: return "LineDelta";
  }
  return "None";
}

// previous_ starts all zero, the white line the coding assumes above the first line; only
// RunLength uses it.
LineEncoder::LineEncoder(std::size_t bytesPerLine, Compression compression)
    : bytesPerLine_(bytesPerLine), compression_(compression),
      previous_(compression == Compression::RunLength ? bytesPerLine : 0, 0) {
  if (compression == Compression::LineDelta) lineDelta_.emplace(bytesPerLine);
}

void LineEncoder::add(std::span<const std::uint8_t> line, std::string& block) {
  if (lineDelta_) {
    lineDelta_->add(line, block);
    return;
  }
  // None appends the bytes with no record byte, so the decoder splits lines by width alone.
  if (compression_ == Compression::None) {
    block.append(reinterpret_cast<const char*>(line.data()), line.size());
    return;
  }
  // A first line that is all white matches the zeroed previous_ and costs only its share of a
  // repeat byte.
  if (std::memcmp(line.data(), previous_.data(), bytesPerLine_) == 0) {
    if (++repeats_ == kMaxRepeats) flush(block);
    return;
  }
  // Held-back repeats belong to the line before, so they must precede this line's record;
  // previous_ changes only after literal, which XORs against it.
  flush(block);
  literal(line, block);
  std::copy(line.begin(), line.end(), previous_.begin());
}

// For LineDelta, repeats_ stays 0, so only the delegate writes.
void LineEncoder::flush(std::string& block) {
  if (lineDelta_) lineDelta_->flush(block);
  if (repeats_ == 0) return;
  block.push_back(static_cast<char>(repeats_));
  repeats_ = 0;
}

std::size_t LineEncoder::worstLine() const {
  if (lineDelta_) return lineDelta_->worstLine();
  // The bound is one flush byte, the record byte, the line's bytes and one control byte per
  // 128-byte literal chunk: a 600-byte line gives 2 + 600 + 5 = 607.
  return 2 + bytesPerLine_ + (bytesPerLine_ + kMaxLiteral - 1) / kMaxLiteral;
}

void LineEncoder::literal(std::span<const std::uint8_t> line, std::string& block) {
  block.push_back('\0');
  delta_.resize(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    delta_[i] = static_cast<std::uint8_t>(line[i] ^ previous_[i]);
  }
  packBits(delta_, block);
}

// line_ starts white like the encoder's previous_, and after each record it holds the last decoded
// line.
LineDecoder::LineDecoder(std::size_t bytesPerLine, std::size_t lines, Compression compression)
    : bytesPerLine_(bytesPerLine), linesLeft_(lines), compression_(compression),
      line_(compression == Compression::RunLength ? bytesPerLine : 0, 0) {
  if (compression == Compression::LineDelta) lineDelta_.emplace(bytesPerLine);
}

std::optional<std::string> LineDecoder::decode(std::string_view block, const LineSink& sink) {
  if (lineDelta_) return decodeLineDelta(block, sink);
  std::size_t at = 0;
  while (at < block.size()) {
    // This is checked before each line or record, so a block carrying lines past the page's end is
    // refused.
    if (linesLeft_ == 0) return "a block holds more lines than the page";
    if (compression_ == Compression::None) {
      // None lines reach the sink as spans into the block itself.
      if (block.size() - at < bytesPerLine_) return "a block ends inside a line";
      sink({reinterpret_cast<const std::uint8_t*>(block.data() + at), bytesPerLine_});
      at += bytesPerLine_;
      --linesLeft_;
      continue;
    }
    auto record = static_cast<std::uint8_t>(block[at++]);
    // Record 0 rebuilds line_ by XOR with the line before; any other byte repeats line_ that many
    // times, giving white lines if none came yet.
    if (record == 0) {
      if (auto problem = unpackLine(block, at)) return problem;
      sink(line_);
      --linesLeft_;
      continue;
    }
    if (record > linesLeft_) return "a block holds more lines than the page";
    for (int i = 0; i < record; ++i) sink(line_);
    linesLeft_ -= record;
  }
  return std::nullopt;
}

// A record's line is valid only until the next record, so the sink gets it at once; linesLeft_
// lets the record refuse repeats past the page.
std::optional<std::string> LineDecoder::decodeLineDelta(std::string_view block,
                                                        const LineSink& sink) {
  std::size_t at = 0;
  while (at < block.size()) {
    if (linesLeft_ == 0) return "a block holds more lines than the page";
    LineDeltaDecoder::Record record;
    if (auto problem = lineDelta_->record(block, at, linesLeft_, record)) return problem;
    for (std::size_t i = 0; i < record.count; ++i) sink({record.line, bytesPerLine_});
    linesLeft_ -= record.count;
  }
  return std::nullopt;
}

// This XORs the PackBits data onto line_ in place, so a zero run leaves bytes unchanged; a count
// past the width is refused, not cut. With width 4, FE 0F then 00 F0 XORs 0F into bytes 0 to 2 and
// F0 into byte 3.
std::optional<std::string> LineDecoder::unpackLine(std::string_view block, std::size_t& at) {
  std::size_t filled = 0;
  while (filled < bytesPerLine_) {
    if (at >= block.size()) return "a block ends inside a line";
    auto control = static_cast<std::uint8_t>(block[at++]);
    if (control == 128) return "a run-length control byte 128";
    if (control < 128) {
      std::size_t count = control + 1u;
      if (count > bytesPerLine_ - filled) return "a line longer than the page's width";
      if (block.size() - at < count) return "a block ends inside a line";
      for (std::size_t i = 0; i < count; ++i) {
        line_[filled + i] ^= static_cast<std::uint8_t>(block[at + i]);
      }
      at += count;
      filled += count;
    } else {
      std::size_t count = 257u - control;
      if (count > bytesPerLine_ - filled) return "a line longer than the page's width";
      if (at >= block.size()) return "a block ends inside a line";
      auto value = static_cast<std::uint8_t>(block[at++]);
      if (value != 0) {
        for (std::size_t i = 0; i < count; ++i) line_[filled + i] ^= value;
      }
      filled += count;
    }
  }
  return std::nullopt;
}

}  // namespace printlang
