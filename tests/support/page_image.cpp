// Reading page pictures for the tests.
#include "tests/support/page_image.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {

namespace {

// Reads four bytes at `at` as one unsigned big-endian number, the way PNG stores lengths and
// sizes. The bytes 00 00 01 2C give 300. The caller must have four bytes there.
std::uint32_t big32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Unpacks `width` dots packed eight to a byte, highest bit first: dot 9 is bit 6 of byte 1. The
// output is 1 for black whichever bit value `blackIsOne` names as black.
std::vector<std::uint8_t> bitsOf(const std::uint8_t* bytes, std::size_t width, bool blackIsOne) {
  std::vector<std::uint8_t> row(width);
  for (std::size_t x = 0; x < width; ++x) {
    bool one = ((bytes[x / 8] >> (7 - x % 8)) & 1) != 0;
    row[x] = one == blackIsOne ? 1 : 0;
  }
  return row;
}

}  // namespace

std::optional<PageImage> readPagePng(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Only bytes 1 to 3 of the eight-byte signature are compared.
  if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) {
    error = file.string() + ": not a PNG";
    return std::nullopt;
  }
  PageImage image;
  std::string packed;
  // Each chunk is a length, a type, the data and a CRC, so 12 bytes come on top of the data. A
  // chunk that runs past the end stops the walk. The CRC is not checked.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    std::uint32_t length = big32(bytes, at);
    std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) break;
    std::string data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      image.width = big32(data, 0);
      image.height = big32(data, 4);
      // IHDR byte 8 is the bit depth, byte 9 the colour type (0 for grey) and byte 12 the
      // interlace method.
      if (data[8] != 1 || data[9] != 0 || data[12] != 0) {
        error = file.string() + ": not 1-bit grey without interlace";
        return std::nullopt;
      }
    } else if (type == "pHYs" && data[8] == 1) {
      // With unit 1, pHYs counts dots per metre; at 0.0254 m an inch, 11811 becomes 300 dpi.
      image.xDpi = static_cast<int>(std::lround(big32(data, 0) * 0.0254));
      image.yDpi = static_cast<int>(std::lround(big32(data, 4) * 0.0254));
    } else if (type == "IDAT") {
      // The IDAT chunks together form one zlib stream, so they are joined before inflating.
      packed += data;
    }
    at += 12 + length;
  }
  // Each row is one filter byte followed by the packed bits: a width of 10 takes 1 + 2 = 3 bytes.
  std::size_t stride = 1 + (image.width + 7) / 8;
  std::vector<std::uint8_t> raw(stride * image.height);
  uLongf size = static_cast<uLongf>(raw.size());
  // The inflated data must fill the buffer exactly, or the file is refused.
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      size != raw.size()) {
    error = file.string() + ": its image data does not inflate to its size";
    return std::nullopt;
  }
  for (std::size_t y = 0; y < image.height; ++y) {
    if (raw[y * stride] != 0) {
      error = file.string() + ": a filtered row";
      return std::nullopt;
    }
    // 1-bit PNG grey has 0 for black.
    image.rows.push_back(bitsOf(raw.data() + y * stride + 1, image.width, false));
  }
  return image;
}

std::optional<PageImage> readPbm(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  PageImage image;
  // "P4", then width and height, each after blanks and comment lines.
  auto skip = [&in] {
    // Before each number, skips blanks and, after a '#', the rest of that line.
    while (std::isspace(in.peek()) || in.peek() == '#') {
      if (in.get() == '#') in.ignore(1 << 20, '\n');
    }
  };
  in >> magic;
  skip();
  in >> image.width;
  skip();
  in >> image.height;
  // Consumes the single whitespace byte after the height; the binary rows start right after it.
  in.get();
  if (magic != "P4" || !in) {
    error = file.string() + ": not a PBM (P4)";
    return std::nullopt;
  }
  std::vector<std::uint8_t> row((image.width + 7) / 8);
  for (std::size_t y = 0; y < image.height; ++y) {
    if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) {
      error = file.string() + ": cut short";
      return std::nullopt;
    }
    image.rows.push_back(bitsOf(row.data(), image.width, true));
  }
  return image;
}

double differingShare(const PageImage& a, const PageImage& b, int reach) {
  // Page sizes rounded to points differ from those in millimetres by a
  // few dots.
  auto sizeFar = [](std::size_t p, std::size_t q) { return p > q + 8 || q > p + 8; };
  // Sizes more than 8 dots apart count as wholly different. Otherwise only the common top-left
  // area is compared.
  if (sizeFar(a.width, b.width) || sizeFar(a.height, b.height)) return 1;
  std::size_t width = std::min(a.width, b.width);
  std::size_t height = std::min(a.height, b.height);
  // A dot differs when no dot of the same colour lies within `reach` in
  // the other picture.
  auto matched = [&](const PageImage& from, const PageImage& in, std::size_t x, std::size_t y) {
    bool colour = from.black(x, y);
    // Looks at the square of side 2·reach+1 around the dot, clipped to the common area; reach 1
    // checks up to 9 dots.
    for (long dy = -reach; dy <= reach; ++dy) {
      for (long dx = -reach; dx <= reach; ++dx) {
        long nx = static_cast<long>(x) + dx;
        long ny = static_cast<long>(y) + dy;
        if (nx < 0 || ny < 0 || nx >= static_cast<long>(width) || ny >= static_cast<long>(height)) continue;
        if (in.black(static_cast<std::size_t>(nx), static_cast<std::size_t>(ny)) == colour) return true;
      }
    }
    return false;
  };
  std::size_t differing = 0;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // A dot that differs still counts as matched when both pictures find a dot of its colour
      // nearby. So an edge shifted by one dot costs nothing with reach 1.
      if (a.rows[y][x] == b.rows[y][x]) continue;
      if (!matched(a, b, x, y) || !matched(b, a, x, y)) ++differing;
    }
  }
  // For example, 50 differing dots over 100 × 100 give 0.005.
  return static_cast<double>(differing) / static_cast<double>(width * height);
}

}  // namespace testing_support
