// Reads a job's input file ahead of the printer: a thread of its own fills
// the next block while the current one goes out, so reading the file is
// off the road of the data (each write waits for the printer's answer
// before the next one goes). Only for a regular file, whose reads never
// wait on anyone: a pipe's bytes come as its writer sends them and are
// read between the writes (print_job.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace backend {

// Whether `fd` is a regular file.
bool isRegularFile(int fd);

class ReadAhead {
 public:
  // Blocks of `room` free bytes, then up to `blockSize` bytes of the input:
  // `firstBytes` (read already), then `fd` from its offset to its end.
  ReadAhead(int fd, std::string firstBytes, std::size_t room, std::size_t blockSize);
  // Stops the reading (a block under way is read to its end).
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block, the room included; it stays valid, and the caller may
  // write into its room, until the next call. Only the room at the input's
  // end (then and at every later call); nothing when a read failed.
  std::optional<std::span<std::uint8_t>> next();

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;
    long size = 0;  // data bytes; 0 at the end, -1 for a failed read
    bool full = false;
  };

  void read();
  // Fills `data` from the input as far as it goes; -1 when a read failed.
  long fill(std::span<std::uint8_t> data);

  int fd_;
  std::string firstBytes_;
  std::size_t room_;
  Slot slots_[2];
  std::size_t taking_ = 0;  // the slot next() hands out next
  bool handedOut_ = false;  // the caller holds slots_[taking_]
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread reader_;
};

}  // namespace backend
