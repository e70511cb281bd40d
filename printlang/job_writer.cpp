// The job's statements in the order the printer reads them.
#include "printlang/job_writer.h"

#include <algorithm>

#include "printlang/job_words.h"
#include "printlang/statement.h"

namespace printlang {

// The size is clamped to between 1 and kMaxBlockData; startPage may later raise it to fit one
// widest line.
JobWriter::JobWriter(Sink sink, std::size_t blockSize)
    : sink_(std::move(sink)), blockSize_(std::clamp<std::size_t>(blockSize, 1, kMaxBlockData)) {}

bool JobWriter::startJob(const JobSettings& settings) {
  std::string text(startOfJob());
  text += settingText(resolutionWord(), settings.resolution);
  text += settingText(mediaSizeWord(), settings.mediaSize);
  text += settingText(mediaTypeWord(), settings.mediaType);
  text += settingText(trayWord(), settings.tray);
  text += settingText(copiesWord(), std::to_string(settings.copies));
  text += settingText(sidesWord(), settings.sides);
  text += settingText(collateWord(), settings.collate);
  return put(text);
}

// This replaces any earlier page's encoder, so each page starts with no line history; addLine and
// endPage rely on the encoder it creates.
bool JobWriter::startPage(const PageHeader& header) {
  encoder_.emplace(header.bytesPerLine(), header.compression);
  block_.clear();
  // A block always has room for one more line, however wide.
  blockSize_ = std::max(blockSize_, encoder_->worstLine());
  std::string text = settingText(compressionWord(), compressionName(header.compression));
  text += settingText(widthWord(), std::to_string(header.width));
  text += settingText(heightWord(), std::to_string(header.height));
  text += settingText(planesWord(), std::to_string(header.planes));
  text += settingText(bitsPerPixelWord(), std::to_string(header.bitsPerPixel));
  return put(text);
}

// The block goes out first when the widest possible line might not fit. For a 600-byte RunLength
// line, worstLine is 607, so with a 61440-byte limit the block is sent once it passes 60833 bytes.
bool JobWriter::addLine(std::span<const std::uint8_t> line) {
  if (block_.size() + encoder_->worstLine() > blockSize_ && !sendBlock()) return false;
  encoder_->add(line, block_);
  return ok_;
}

// Held-back repeats are written through sendBlock before the end-of-page event, and the encoder is
// dropped only if that succeeded.
bool JobWriter::endPage() {
  if (!sendBlock()) return false;
  encoder_.reset();
  return put(printlang::endOfPage());
}

bool JobWriter::endJob() { return put(printlang::endOfJob()); }

// ok_ latches false, so after the first refused write the sink is never called again.
bool JobWriter::put(std::string_view bytes) {
  if (ok_) ok_ = sink_(bytes);
  return ok_;
}

// The flush comes first because it may put repeat bytes into an otherwise empty block; the block
// is cleared even when sending fails.
bool JobWriter::sendBlock() {
  encoder_->flush(block_);
  if (block_.empty()) return ok_;
  bool sent = put(dataHeader(block_.size())) && put(block_);
  block_.clear();
  return sent;
}

}  // namespace printlang
