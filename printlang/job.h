// A job's settings and a page's raster object, as the job language carries
// them.
#pragma once

#include <cstddef>
#include <string>

#include "printlang/raster_lines.h"

namespace printlang {

struct JobSettings {
  std::string resolution = "600x600";
  std::string mediaSize = "na_a4_210x297mm";
  std::string mediaType = "Plain";
  std::string tray = "auto";
  int copies = 1;
  std::string sides = "one-sided";
  std::string collate = "Off";
};

struct PageHeader {
  Compression compression = Compression::LineDelta;
  std::size_t width = 0;  // dots
  std::size_t height = 0;  // lines
  int planes = 1;
  int bitsPerPixel = 1;

  std::size_t bytesPerLine() const { return (width + 7) / 8; }
};

}  // namespace printlang
