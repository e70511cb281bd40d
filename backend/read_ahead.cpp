// Two blocks that take turns: the reader fills one while the job sends the other.
#include "backend/read_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace backend {

// fstat failing, as on a closed descriptor, gives false just as a pipe, socket or terminal does.
bool isRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Every slot holds room_ free bytes at its front, then up to blockSize input bytes. The reader
// thread starts last because it begins writing into both slots at once.
ReadAhead::ReadAhead(int fd, std::string firstBytes, std::size_t room, std::size_t blockSize)
    : fd_(fd), firstBytes_(std::move(firstBytes)), room_(room) {
  for (Slot& slot : slots_) slot.bytes.resize(room + blockSize);
  reader_ = std::thread([this] { read(); });
}

// stop_ is set under the mutex so that a reader waiting in read() sees it. join still waits for a
// fill() under way, which never looks at stop_.
ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

std::optional<std::span<std::uint8_t>> ReadAhead::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The slot handed out last time is released only now, on the following call. That is why the
  // caller's span stays valid until then. Releasing it lets the reader refill it while this call
  // waits on the other slot.
  if (std::exchange(handedOut_, false)) {
    slots_[taking_].full = false;
    taking_ = 1 - taking_;
    changed_.notify_all();
  }
  changed_.wait(lock, [this] { return slots_[taking_].full; });
  Slot& slot = slots_[taking_];
  // After a failed read handedOut_ stays false, so the slot stays full and every later call also
  // returns nothing.
  if (slot.size < 0) return std::nullopt;
  // The last slot stays: every later call sees the end too.
  handedOut_ = slot.size > 0;
  // For example, with room_ 16 and a size of 100 the span covers 116 bytes, and the data starts at
  // offset 16.
  return std::span(slot.bytes).first(room_ + static_cast<std::size_t>(slot.size));
}

void ReadAhead::read() {
  // The slots are filled in the order 0, 1, 0, and so on. This matches the order in which next()
  // takes them through taking_.
  for (std::size_t filling = 0;; filling = 1 - filling) {
    Slot& slot = slots_[filling];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !slot.full; });
      if (stop_) return;
    }
    // The slot is the reader's alone until it is marked full.
    long size = fill(std::span(slot.bytes).subspan(room_));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.size = size;
      slot.full = true;
    }
    changed_.notify_all();
    // At the end (0) or a failure (-1) the thread exits, and that last slot stays full for good.
    if (size <= 0) return;
  }
}

long ReadAhead::fill(std::span<std::uint8_t> data) {
  // firstBytes_ goes out first and is erased, so later blocks do not repeat it. For example, with
  // a 4096-byte span and 100 first bytes, 100 are copied and up to 3996 are read from fd_.
  std::size_t filled = std::min(data.size(), firstBytes_.size());
  std::copy_n(firstBytes_.begin(), filled, data.begin());
  firstBytes_.erase(0, filled);
  while (filled < data.size()) {
    ssize_t got = ::read(fd_, data.data() + filled, data.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    // Bytes already placed in this block are dropped from the result when a read fails.
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<long>(filled);
}

}  // namespace backend
