// Fuzz target: the line codings. The first byte gives the line width, the
// rest the lines; each compression must give back exactly the lines it was
// given, however the blocks fall. The same bytes, read as a page's coded
// data, may be refused by the decoders but never crash them, and every line
// they give is a whole line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "printlang/raster_lines.h"

namespace {

constexpr printlang::Compression kCompressions[] = {printlang::Compression::None,
                                                    printlang::Compression::RunLength,
                                                    printlang::Compression::LineDelta};

void roundTrip(const std::uint8_t* bits, std::size_t width, std::size_t lines,
               printlang::Compression compression) {
  printlang::LineEncoder encoder(width, compression);
  printlang::LineDecoder decoder(width, lines, compression);
  std::size_t checked = 0;
  auto check = [&](std::span<const std::uint8_t> line) {
    if (line.size() != width || std::memcmp(line.data(), bits + checked * width, width) != 0) {
      std::abort();
    }
    ++checked;
  };
  std::string block;
  for (std::size_t y = 0; y < lines; ++y) {
    std::size_t before = block.size();
    encoder.add({bits + y * width, width}, block);
    if (block.size() - before > encoder.worstLine()) std::abort();
    // A block goes out every few lines, as the filter's blocks do.
    if (y % 7 == 6) {
      encoder.flush(block);
      if (decoder.decode(block, check)) std::abort();
      block.clear();
    }
  }
  encoder.flush(block);
  if (decoder.decode(block, check) || checked != lines) std::abort();
}

// The bytes as the data of a page of at most 64 lines, in two blocks.
void decodeAnything(std::string_view data, std::size_t width, printlang::Compression compression) {
  std::size_t lines = data.size() % 64 + 1;
  printlang::LineDecoder decoder(width, lines, compression);
  std::size_t given = 0;
  auto count = [&](std::span<const std::uint8_t> line) {
    if (line.size() != width) std::abort();
    ++given;
  };
  std::size_t half = data.size() / 2;
  if (!decoder.decode(data.substr(0, half), count)) decoder.decode(data.substr(half), count);
  if (given > lines || given + decoder.linesLeft() != lines) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t width = data[0] % 64 + 1;
  std::size_t lines = (size - 1) / width;
  for (auto compression : kCompressions) {
    roundTrip(data + 1, width, lines, compression);
    decodeAnything({reinterpret_cast<const char*>(data + 1), size - 1}, width, compression);
  }
  return 0;
}
