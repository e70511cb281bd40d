// The "LineDelta" coding. A line record begins with one byte:
//   0          a line coded on its own: runs and literal bytes only;
//   1 to 8     a line coded against the line that many lines above;
//   128 to 255 the line above again, (byte - 127) times.
// A coded line is a sequence of operations that fills it from the left,
// exactly to its end; with R the reference line and c a count of bytes
// copied from R at the same place:
//   0ccc pppp  copy c (0 to 7), then R's next byte with the dots of
//              pattern p changed (one dot, two adjacent dots, or all);
//   10cc clll  copy c (0 to 6, 7: 7 + a count), then l + 1 bytes (1 to 7,
//              8: 8 + a count) follow as they are;
//   110n nnnn  the next byte n + 2 times (2 to 32, 33: 33 + a count);
//   111n nnnn  copy n + 1 (1 to 30); 0xFE: 31 + a count; 0xFF: the rest.
// A count after an operation is a sequence of bytes added up, each 255
// but the last. The common text change, an edge moved by a dot or two
// after a few unchanged bytes, takes one byte.
#include "printlang/line_delta.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace printlang {

namespace {

constexpr std::uint8_t kOwnLine = 0;
constexpr std::uint8_t kFirstRepeat = 128;
constexpr std::size_t kMaxRepeats = 128;

constexpr std::uint8_t kPairOp = 0x80;
constexpr std::uint8_t kRunOp = 0xC0;
constexpr std::uint8_t kCopyOp = 0xE0;
constexpr std::uint8_t kLongCopy = 0xFE;
constexpr std::uint8_t kCopyRest = 0xFF;
constexpr std::size_t kMaxPatchCopy = 7;
constexpr std::size_t kPairField = 7;  // the largest copy or literal field
constexpr std::size_t kMinRun = 2;
constexpr std::size_t kLongRun = 33;
constexpr std::size_t kLongCopyCount = 31;
constexpr std::size_t kCountStep = 255;
// A reference that differs in at most 1 byte of this many is kept without
// trying the others.
constexpr std::size_t kGoodEnough = 64;

constexpr std::array<std::uint8_t, 16> kPatches{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,
                                                0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0xFF};

// The pattern of a change of dots, or -1 when none fits.
constexpr std::array<std::int8_t, 256> kPatchOf = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t p = 0; p < kPatches.size(); ++p) table[kPatches[p]] = static_cast<std::int8_t>(p);
  return table;
}();

std::size_t countLength(std::size_t count) { return count / kCountStep + 1; }

void putCount(std::size_t count, std::string& block) {
  for (; count >= kCountStep; count -= kCountStep) block.push_back(static_cast<char>(kCountStep));
  block.push_back(static_cast<char>(count));
}

void putCopy(std::size_t count, std::string& block) {
  if (count == 0) return;
  if (count < kLongCopyCount) {
    block.push_back(static_cast<char>(kCopyOp + count - 1));
    return;
  }
  block.push_back(static_cast<char>(kLongCopy));
  putCount(count - kLongCopyCount, block);
}

void putRun(std::size_t count, std::uint8_t value, std::string& block) {
  if (count < kLongRun) {
    block.push_back(static_cast<char>(kRunOp + count - kMinRun));
  } else {
    block.push_back(static_cast<char>(kRunOp + kLongRun - kMinRun));
    putCount(count - kLongRun, block);
  }
  block.push_back(static_cast<char>(value));
}

void putPair(std::size_t copy, const std::uint8_t* bytes, std::size_t count, std::string& block) {
  std::size_t copyField = std::min(copy, kPairField);
  std::size_t literalField = std::min(count - 1, kPairField);
  block.push_back(static_cast<char>(kPairOp | copyField << 3 | literalField));
  if (copyField == kPairField) putCount(copy - kPairField, block);
  if (literalField == kPairField) putCount(count - kPairField - 1, block);
  block.append(reinterpret_cast<const char*>(bytes), count);
}

// How many bytes from `at` equal those of `reference`, 8 at a time.
std::size_t matching(const std::uint8_t* line, const std::uint8_t* reference, std::size_t at,
                     std::size_t size) {
  std::size_t from = at;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, line + at, 8);
    std::memcpy(&b, reference + at, 8);
    if (std::uint64_t x = a ^ b; x != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(x)) / 8 - from;
      }
      break;
    }
  }
  while (at < size && line[at] == reference[at]) ++at;
  return at - from;
}

// How many bytes differ, counting no further than `enough`.
std::size_t differingBytes(const std::uint8_t* line, const std::uint8_t* reference,
                           std::size_t size, std::size_t enough) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  std::size_t differing = 0;
  std::size_t at = 0;
  for (; at + 8 <= size && differing < enough; at += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, line + at, 8);
    std::memcpy(&b, reference + at, 8);
    std::uint64_t x = a ^ b;
    if (x == 0) continue;
    // A 1 in each byte of x that is not zero, added up in the top byte.
    std::uint64_t marks = ((((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
    differing += static_cast<std::size_t>((marks * kOnes) >> 56);
  }
  for (; at < size && differing < enough; ++at) differing += line[at] != reference[at];
  return differing;
}

std::size_t runAt(const std::uint8_t* line, std::size_t at, std::size_t size) {
  std::size_t end = at + 1;
  while (end < size && line[end] == line[at]) ++end;
  return end - at;
}

// Where literal bytes from `at` end: before two bytes that copy, the
// copied rest of the line, or a run of three.
std::size_t literalEnd(const std::uint8_t* line, const std::uint8_t* reference, std::size_t at,
                       std::size_t size) {
  for (; at < size; ++at) {
    if (reference && line[at] == reference[at] &&
        (at + 1 == size || line[at + 1] == reference[at + 1])) {
      break;
    }
    if (at + 2 < size && line[at] == line[at + 1] && line[at] == line[at + 2]) break;
  }
  return at;
}

// Reads the operations of one coded line from a block; each step returns
// false once the data breaks the line, and `readLine` says why.
class OperationReader {
 public:
  OperationReader(std::string_view block, std::size_t& at, const std::uint8_t* reference,
                  std::uint8_t* out, std::size_t size)
      : block_(block), at_(at), reference_(reference), out_(out), size_(size) {}

  const char* readLine() {
    std::uint8_t op = 0;
    while (filled_ < size_ && next(op)) {
      if (op < kPairOp) patch(op);
      else if (op < kRunOp) pair(op);
      else if (op < kCopyOp) run(op);
      else copyOp(op);
      if (problem_) break;
    }
    return problem_;
  }

 private:
  bool fail(const char* problem) {
    problem_ = problem;
    return false;
  }
  bool next(std::uint8_t& byte) {
    if (at_ >= block_.size()) return fail("a block ends inside a line");
    byte = static_cast<std::uint8_t>(block_[at_++]);
    return true;
  }
  bool room(std::size_t bytes) {
    return bytes <= size_ - filled_ || fail("a count past the line's end");
  }
  // Adds the count that follows an operation to `value`.
  bool count(std::size_t& value) {
    std::uint8_t byte = kCountStep;
    while (byte == kCountStep) {
      if (!next(byte)) return false;
      value += byte;
      if (value > size_) return fail("a count past the line's end");
    }
    return true;
  }
  bool copy(std::size_t bytes) {
    if (bytes == 0) return true;
    if (!reference_) return fail("a copy from above in a line coded on its own");
    if (!room(bytes)) return false;
    std::memcpy(out_ + filled_, reference_ + filled_, bytes);
    filled_ += bytes;
    return true;
  }
  void patch(std::uint8_t op) {
    if (!reference_) {
      fail("a copy from above in a line coded on its own");
      return;
    }
    if (!copy(op >> 4) || !room(1)) return;
    out_[filled_] = reference_[filled_] ^ kPatches[op & 0x0F];
    ++filled_;
  }
  void pair(std::uint8_t op) {
    std::size_t copied = (op >> 3) & kPairField;
    std::size_t literal = (op & kPairField) + 1u;
    if (copied == kPairField && !count(copied)) return;
    if (literal == kPairField + 1 && !count(literal)) return;
    if (!copy(copied) || !room(literal)) return;
    if (block_.size() - at_ < literal) {
      fail("a block ends inside a line");
      return;
    }
    std::memcpy(out_ + filled_, block_.data() + at_, literal);
    at_ += literal;
    filled_ += literal;
  }
  void run(std::uint8_t op) {
    std::size_t length = (op & 0x1F) + kMinRun;
    std::uint8_t value = 0;
    if (length == kLongRun && !count(length)) return;
    if (!next(value) || !room(length)) return;
    std::memset(out_ + filled_, value, length);
    filled_ += length;
  }
  void copyOp(std::uint8_t op) {
    std::size_t length = op - kCopyOp + 1u;
    if (op == kLongCopy) {
      length = kLongCopyCount;
      if (!count(length)) return;
    }
    if (op == kCopyRest) length = size_ - filled_;
    copy(length);
  }

  std::string_view block_;
  std::size_t& at_;
  const std::uint8_t* reference_;
  std::uint8_t* out_;
  std::size_t size_;
  std::size_t filled_ = 0;
  const char* problem_ = nullptr;
};

}  // namespace

LineHistory::LineHistory(std::size_t bytesPerLine)
    : bytesPerLine_(bytesPerLine), slots_((kDeltaReferences + 1) * bytesPerLine, 0) {}

std::size_t LineHistory::offset(std::size_t distance) const {
  std::size_t slots = kDeltaReferences + 1;
  return (newest_ + slots + 1 - distance) % slots * bytesPerLine_;
}

void LineHistory::push() {
  newest_ = (newest_ + 1) % (kDeltaReferences + 1);
  ++lines_;
}

LineDeltaEncoder::LineDeltaEncoder(std::size_t bytesPerLine)
    : bytesPerLine_(bytesPerLine), history_(bytesPerLine) {}

void LineDeltaEncoder::add(std::span<const std::uint8_t> line, std::string& block) {
  std::memcpy(history_.next(), line.data(), bytesPerLine_);
  bool repeat = history_.lines() > 0 &&
                std::memcmp(line.data(), history_.above(1), bytesPerLine_) == 0;
  if (!repeat) {
    flush(block);
    std::size_t start = block.size();
    std::size_t reference = closestReference(line.data());
    block.push_back(static_cast<char>(reference));
    code(line.data(), reference == 0 ? nullptr : history_.above(reference), block);
    if (block.size() - start > literalLine()) {
      // Nothing repeats: the line as it is costs less.
      block.resize(start);
      block.push_back(static_cast<char>(kOwnLine));
      putPair(0, line.data(), bytesPerLine_, block);
    }
  }
  history_.push();
  if (repeat && ++repeats_ == kMaxRepeats) flush(block);
}

void LineDeltaEncoder::flush(std::string& block) {
  if (repeats_ == 0) return;
  block.push_back(static_cast<char>(kFirstRepeat + repeats_ - 1));
  repeats_ = 0;
}

// A line's record byte, its literal operation and bytes.
std::size_t LineDeltaEncoder::literalLine() const {
  std::size_t longCount = bytesPerLine_ > kPairField ? countLength(bytesPerLine_ - kPairField - 1) : 0;
  return 2 + longCount + bytesPerLine_;
}

// A line may first write out the repeats held back before it.
std::size_t LineDeltaEncoder::worstLine() const { return 1 + literalLine(); }

// The line above, of the last eight, that differs from the next line in
// the fewest bytes; 0 on the page's first line. The last line's choice is
// tried first: it is mostly the best again, and it lets the others stop
// counting early.
std::size_t LineDeltaEncoder::closestReference(const std::uint8_t* line) {
  std::size_t candidates = std::min(kDeltaReferences, history_.lines());
  if (candidates == 0) return 0;
  std::size_t best = std::min(lastReference_, candidates);
  std::size_t fewest = differingBytes(line, history_.above(best), bytesPerLine_, bytesPerLine_ + 1);
  if (fewest * kGoodEnough <= bytesPerLine_) return best;
  for (std::size_t distance = 1; distance <= candidates && fewest > 0; ++distance) {
    if (distance == best) continue;
    std::size_t differing = differingBytes(line, history_.above(distance), bytesPerLine_, fewest);
    if (differing < fewest) {
      fewest = differing;
      best = distance;
    }
  }
  lastReference_ = best;
  return best;
}

// Codes a line from the left: the bytes that match the reference are
// copied; after them comes a run of three or more, a byte one pattern away
// from the reference's, or literal bytes up to the next two that match or
// the next run.
void LineDeltaEncoder::code(const std::uint8_t* line, const std::uint8_t* reference,
                            std::string& block) const {
  std::size_t size = bytesPerLine_;
  std::size_t at = 0;
  while (at < size) {
    std::size_t copy = reference ? matching(line, reference, at, size) : 0;
    if (at + copy == size) {
      block.push_back(static_cast<char>(kCopyRest));
      return;
    }
    at += copy;
    if (std::size_t run = runAt(line, at, size); run > kMinRun) {
      putCopy(copy, block);
      putRun(run, line[at], block);
      at += run;
      continue;
    }
    if (int patch = reference ? kPatchOf[line[at] ^ reference[at]] : -1; patch >= 0) {
      if (copy > kMaxPatchCopy) {
        putCopy(copy, block);
        copy = 0;
      }
      block.push_back(static_cast<char>(copy << 4 | static_cast<std::size_t>(patch)));
      ++at;
      continue;
    }
    std::size_t end = literalEnd(line, reference, at + 1, size);
    putPair(copy, line + at, end - at, block);
    at = end;
  }
}

LineDeltaDecoder::LineDeltaDecoder(std::size_t bytesPerLine)
    : bytesPerLine_(bytesPerLine), history_(bytesPerLine) {}

std::optional<std::string> LineDeltaDecoder::record(std::string_view block, std::size_t& at,
                                                    std::size_t linesLeft, Record& lines) {
  auto head = static_cast<std::uint8_t>(block[at++]);
  if (head >= kFirstRepeat) {
    std::size_t count = head - kFirstRepeat + 1u;
    if (history_.lines() == 0) return "a repeat before the page's first line";
    if (count > linesLeft) return "a block holds more lines than the page";
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(history_.next(), history_.above(1), bytesPerLine_);
      history_.push();
    }
    lines = {history_.above(1), count};
    return std::nullopt;
  }
  if (head > kDeltaReferences) return "an unknown line record " + std::to_string(head);
  if (head > history_.lines()) return "a line coded against a line above the page";
  OperationReader reader(block, at, head == kOwnLine ? nullptr : history_.above(head),
                        history_.next(), bytesPerLine_);
  if (const char* problem = reader.readLine()) return problem;
  history_.push();
  lines = {history_.above(1), 1};
  return std::nullopt;
}

}  // namespace printlang
