// Writing a PNG with zlib.
#include "tools/printer/page_picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace printer {

namespace {

// Every PNG file opens with these fixed eight bytes, and they are written before any chunk.
constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// One deflate round writes at most this many bytes, so an IDAT chunk holds at most 64 KiB.
constexpr std::size_t kOutBuffer = 64 * 1024;

// PNG stores lengths, sizes and CRCs most significant byte first, so 300 is written as 00 00 01
// 2C.
void putBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// A row holds a filter byte and then the width's bits packed eight to a byte, rounded up: width
// 1700 gives 1 + 213 = 214 bytes, and the row starts zeroed.
PagePicture::PagePicture(const std::filesystem::path& file, std::size_t width, std::size_t height,
                         int xDpi, int yDpi)
    : out_(file, std::ios::binary | std::ios::trunc), row_(1 + (width + 7) / 8, 0),
      compressed_(kOutBuffer) {
  out_.write(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
  std::vector<std::uint8_t> header;
  putBig32(header, static_cast<std::uint32_t>(width));
  putBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, grey, deflate, no filter choice, no interlace
  chunk("IHDR", header);
  std::vector<std::uint8_t> physical;
  // pHYs counts pixels per metre: 600 dpi / 0.0254 = 23622.05, which rounds to 23622.
  auto perMetre = [](int dpi) { return static_cast<std::uint32_t>(std::lround(dpi / 0.0254)); };
  putBig32(physical, perMetre(xDpi));
  putBig32(physical, perMetre(yDpi));
  physical.push_back(1);  // the unit is the metre
  chunk("pHYs", physical);
  // The compressor starts only after the IHDR and pHYs chunks, because every IDAT chunk must come
  // after them.
  deflateInit(&zip_, Z_DEFAULT_COMPRESSION);
}

PagePicture::~PagePicture() { deflateEnd(&zip_); }

void PagePicture::line(std::span<const std::uint8_t> bits) {
  // Filter type 0, and PNG's grey 0 is black.
  std::size_t count = std::min(bits.size(), row_.size() - 1);
  // count clamps the copy so a longer input cannot run past the row, and index 0, the filter byte,
  // is never written, so it stays 0.
  for (std::size_t i = 0; i < count; ++i) row_[1 + i] = static_cast<std::uint8_t>(~bits[i]);
  zip_.next_in = row_.data();
  zip_.avail_in = static_cast<uInt>(row_.size());
  // With Z_NO_FLUSH zlib may keep the row internally, so most rows produce no IDAT until its
  // output fills up.
  deflateOut(Z_NO_FLUSH);
}

bool PagePicture::finish() {
  // A second call writes nothing more and only reports the stream's state.
  if (finished_) return static_cast<bool>(out_);
  finished_ = true;
  zip_.next_in = nullptr;
  zip_.avail_in = 0;
  // Z_FINISH drains what zlib still holds and closes the deflate stream, and only then can IEND,
  // which must be the last chunk, be written.
  deflateOut(Z_FINISH);
  chunk("IEND", {});
  out_.close();
  return !out_.fail();
}

void PagePicture::deflateOut(int flush) {
  int result = Z_OK;
  // The loop repeats while the output buffer came back full, since zlib may have more pending, and
  // when finishing it runs until zlib reports the end of the stream.
  do {
    zip_.next_out = compressed_.data();
    zip_.avail_out = static_cast<uInt>(compressed_.size());
    result = deflate(&zip_, flush);
    std::size_t produced = compressed_.size() - zip_.avail_out;
    // Each nonempty output becomes its own IDAT chunk, and PNG readers join the data of
    // consecutive IDAT chunks.
    if (produced > 0) chunk("IDAT", std::span(compressed_).first(produced));
  } while (zip_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

void PagePicture::chunk(const char* type, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> head;
  putBig32(head, static_cast<std::uint32_t>(data.size()));
  head.insert(head.end(), type, type + 4);
  // The CRC covers the type and the data but not the length, so it starts at head + 4.
  uLong crc = crc32(0, head.data() + 4, 4);
  // crc32 with no buffer would answer its start value instead.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  std::vector<std::uint8_t> tail;
  putBig32(tail, static_cast<std::uint32_t>(crc));
  // A chunk is laid out as length, type, data, then CRC.
  out_.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out_.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
}

}  // namespace printer
