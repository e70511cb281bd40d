// One printed page as a PNG file: 1-bit grey, written line by line as the
// page's raster arrives (zlib's deflate, rows unfiltered), so the printer
// never holds a page. The file carries the page's resolution.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include <zlib.h>

namespace printer {

class PagePicture {
 public:
  // Black is 1 in `line`'s bits and black in the picture.
  PagePicture(const std::filesystem::path& file, std::size_t width, std::size_t height,
              int xDpi, int yDpi);
  ~PagePicture();
  PagePicture(const PagePicture&) = delete;
  PagePicture& operator=(const PagePicture&) = delete;

  void line(std::span<const std::uint8_t> bits);
  // Writes the end; false when the file could not be written.
  bool finish();

 private:
  void chunk(const char* type, std::span<const std::uint8_t> data);
  void deflateOut(int flush);

  std::ofstream out_;
  z_stream zip_{};
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> compressed_;
  bool finished_ = false;
};

}  // namespace printer
