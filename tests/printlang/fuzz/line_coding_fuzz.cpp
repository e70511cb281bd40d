// Fuzz target: the filter's line encoder. The first byte gives the line
// width, the rest the lines; each compression must give back exactly the
// lines it was given, however the blocks fall.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printlang/raster_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t width = data[0] % 64 + 1;
  std::size_t lines = (size - 1) / width;
  const std::uint8_t* bits = data + 1;
  for (auto compression : {printlang::Compression::None, printlang::Compression::RunLength}) {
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
      encoder.add({bits + y * width, width}, block);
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
  return 0;
}
