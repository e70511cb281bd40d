// Checking a job statement by statement.
#include "printlang/job_reader.h"

#include <array>
#include <charconv>

#include "printlang/job_words.h"

namespace printlang {

namespace {

constexpr std::string_view kEvent = "Event";
// The statement's value "StartOfJob", "EndOfJob", "EndOfPage".
std::string_view eventValue(std::string_view statement) {
  // Drops "Event", the one character after it and the last character: "Event=StartOfJob;" (17
  // characters) becomes substr(6, 10), which is "StartOfJob".
  return statement.substr(kEvent.size() + 1, statement.size() - kEvent.size() - 2);
}

// The whole text must parse. "" and "1x" are refused, and so is a value that overflows long.
// from_chars accepts a leading '-' but no '+' or spaces. The range is inclusive, so number("0", 1,
// 5) is nullopt.
std::optional<long> number(std::string_view text, long low, long high) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Rebuilds the statement as "name=value" in quotes, for error texts.
std::string quoted(const Statement& statement) {
  return "\"" + std::string(statement.name) + "=" + std::string(statement.value) + "\"";
}

// A page may be this much larger than its media, for rounding.
constexpr double kSlack = 1.01;
constexpr double kMmPerInch = 25.4;

}  // namespace

// Every refusal goes through refuse, which abandons the job, so after any error text the reader is
// Idle.
std::optional<std::string> JobReader::take(const Statement& statement) {
  if (statement.kind == StatementKind::Query) return refuse("a query inside a job");
  if (statement.kind == StatementKind::Data) {
    // The first data statement after a header is what starts the page; beginData checks the header
    // and makes the decoder.
    if (state_ == State::PageHeader) {
      if (auto problem = beginData()) return problem;
    }
    if (state_ != State::PageData) return refuse("data outside a page");
    // Each line the decoder produces goes straight to the sink, in order.
    if (auto problem = decoder_->decode(statement.data, [this](auto bits) { sink_.line(bits); })) {
      return refuse(*problem);
    }
    return std::nullopt;
  }
  // Events are checked before the Idle test, because StartOfJob must be accepted while Idle.
  if (statement.name == kEvent) return event(statement.value);
  if (state_ == State::Idle) return refuse(quoted(statement) + " outside a job");
  // Any name under "RasterObject." is a page item; every other name is taken as a job setting.
  if (statement.name.starts_with("RasterObject.")) return pageItem(statement);
  return setting(statement);
}

void JobReader::abandon() {
  // The sink hears jobStarted only when the reader leaves Settings, so in Idle or Settings there
  // is nothing to end.
  if (state_ != State::Idle && state_ != State::Settings) sink_.jobEnded();
  state_ = State::Idle;
  decoder_.reset();
}

std::optional<std::string> JobReader::event(std::string_view value) {
  if (value == eventValue(startOfJob())) {
    if (state_ != State::Idle) return refuse("a job starts inside a job");
    state_ = State::Settings;
    // Settings return to their defaults for each job, and both seen masks are cleared.
    settings_ = {};
    seenSettings_ = 0;
    seenItems_ = 0;
    return std::nullopt;
  }
  if (value == eventValue(endOfPage())) {
    if (state_ != State::PageData) return refuse("a page ends that has no data");
    // Every line of the declared height must have been decoded before the page may end.
    if (decoder_->linesLeft() > 0) {
      return refuse("a page ends " + std::to_string(decoder_->linesLeft()) + " lines short");
    }
    sink_.pageEnded();
    decoder_.reset();
    // The next page must give all five header items again. The job's settings stay.
    seenItems_ = 0;
    state_ = State::PageHeader;
    return std::nullopt;
  }
  if (value == eventValue(endOfJob())) {
    if (state_ == State::Idle) return refuse("a job ends that has not started");
    if (state_ == State::PageData) return refuse("a job ends inside a page");
    // In PageHeader, a nonzero mask means a header has begun but has no data yet. A mask of zero
    // means the last page ended cleanly.
    if (seenItems_ != 0) return refuse("a job ends inside a page's header");
    // A job without pages still gives the sink jobStarted followed by jobEnded.
    if (state_ == State::Settings) sink_.jobStarted(settings_);  // a job without pages
    sink_.jobEnded();
    state_ = State::Idle;
    return std::nullopt;
  }
  return refuse("an unknown event \"" + std::string(value) + "\"");
}

std::optional<std::string> JobReader::setting(const Statement& statement) {
  if (state_ != State::Settings) return refuse(quoted(statement) + " after the first page");
  // A name's position is its bit in seenSettings_: bit 0 is resolution and bit 6 is collate.
  const std::array<std::string_view, 7> names{resolutionWord(), mediaSizeWord(), mediaTypeWord(),
                                              trayWord(),       copiesWord(),    sidesWord(),
                                              collateWord()};
  std::size_t index = 0;
  while (index < names.size() && names[index] != statement.name) ++index;
  if (index == names.size()) return refuse("an unknown word " + quoted(statement));
  if ((seenSettings_ & (1u << index)) != 0) return refuse(quoted(statement) + " twice");
  seenSettings_ |= 1u << index;
  std::string value(statement.value);
  bool valid = true;
  switch (index) {
    // Invalid values are stored too. The refusal that follows abandons the job, and the next
    // StartOfJob resets settings_.
    case 0: valid = resolutionNamed(value).has_value(); settings_.resolution = value; break;
    case 1: valid = mediaSizeNamed(value).has_value(); settings_.mediaSize = value; break;
    case 2: valid = isOneOf(mediaTypes(), value); settings_.mediaType = value; break;
    case 3: valid = isOneOf(trays(), value); settings_.tray = value; break;
    case 4: {
      auto copies = number(value, 1, kMaxCopies);
      valid = copies.has_value();
      settings_.copies = static_cast<int>(copies.value_or(1));
      break;
    }
    case 5: valid = isOneOf(sides(), value); settings_.sides = value; break;
    case 6: valid = isOneOf(collations(), value); settings_.collate = value; break;
  }
  if (!valid) return refuse("a bad value " + quoted(statement));
  return std::nullopt;
}

std::optional<std::string> JobReader::pageItem(const Statement& statement) {
  // The first page item closes the settings. The sink gets them as they stand, and any later
  // setting is refused.
  if (state_ == State::Settings) {
    sink_.jobStarted(settings_);
    state_ = State::PageHeader;
  }
  // A header item after data has begun is refused. The next header may start only after EndOfPage.
  if (state_ != State::PageHeader) return refuse(quoted(statement) + " inside a page's data");
  const std::array<std::string_view, 5> names{compressionWord(), widthWord(), heightWord(),
                                              planesWord(), bitsPerPixelWord()};
  std::size_t index = 0;
  while (index < names.size() && names[index] != statement.name) ++index;
  if (index == names.size()) return refuse("an unknown word " + quoted(statement));
  if ((seenItems_ & (1u << index)) != 0) return refuse(quoted(statement) + " twice");
  seenItems_ |= 1u << index;
  std::optional<long> value;
  switch (index) {
    case 0: {
      auto compression = compressionNamed(statement.value);
      if (compression) header_.compression = *compression;
      // The 1 only marks the word as valid for the check below.
      value = compression ? 1 : std::optional<long>{};
      break;
    }
    case 1: value = number(statement.value, 1, 1'000'000); header_.width = static_cast<std::size_t>(value.value_or(0)); break;
    case 2: value = number(statement.value, 1, 1'000'000); header_.height = static_cast<std::size_t>(value.value_or(0)); break;
    // Planes and bits per pixel accept only 1.
    case 3: value = number(statement.value, 1, 1); break;
    case 4: value = number(statement.value, 1, 1); break;
  }
  if (!value) return refuse("a bad value " + quoted(statement));
  return std::nullopt;
}

std::optional<std::string> JobReader::beginData() {
  // 0b11111 means all five items were seen, one bit for each name index.
  if (seenItems_ != 0b11111) return refuse("data before the page's raster object is whole");
  // Both lookups always succeed here. The defaults are table rows, and setting() refused any other
  // name before data could begin.
  auto resolution = resolutionNamed(settings_.resolution);
  auto media = mediaSizeNamed(settings_.mediaSize);
  // For A4 at 600x600, the width is 210 / 25.4 * 600 * 1.01, about 5010.2 dots, and the height is
  // about 7085.9. So a page of 5010 by 7085 passes.
  double widthDots = media->widthMm / kMmPerInch * resolution->x * kSlack;
  double heightDots = media->heightMm / kMmPerInch * resolution->y * kSlack;
  if (static_cast<double>(header_.width) > widthDots ||
      static_cast<double>(header_.height) > heightDots) {
    return refuse("a page of " + std::to_string(header_.width) + "x" +
                  std::to_string(header_.height) + " dots is larger than " + settings_.mediaSize +
                  " at " + settings_.resolution);
  }
  header_.planes = 1;
  header_.bitsPerPixel = 1;
  // A width of 4960 dots gives (4960 + 7) / 8 = 620 bytes per line.
  decoder_.emplace(header_.bytesPerLine(), header_.height, header_.compression);
  sink_.pageStarted(header_);
  state_ = State::PageData;
  return std::nullopt;
}

std::optional<std::string> JobReader::refuse(std::string problem) {
  abandon();
  return problem;
}

std::optional<std::string> readWholeJob(std::string_view bytes, PageSink& sink) {
  JobReader reader(sink);
  bool started = false;
  while (!bytes.empty()) {
    // Once the job has ended, any further byte is refused. Until then, take refuses every first
    // statement except StartOfJob.
    if (started && !reader.inJob()) return "bytes after the job's end";
    auto read = readStatement(bytes);
    if (read.state != ReadState::Whole) {
      reader.abandon();
      // A statement cut off by the end of the bytes is reported differently from a malformed one.
      return read.state == ReadState::Malformed ? read.problem : "the job ends inside a statement";
    }
    if (auto problem = reader.take(read.statement)) return problem;
    started = true;
    bytes.remove_prefix(read.length);
  }
  // Empty input is refused.
  if (!started) return "no job";
  if (reader.inJob()) {
    reader.abandon();
    return "the job has no end";
  }
  return std::nullopt;
}

}  // namespace printlang
