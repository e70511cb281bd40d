// The jobs the bridge has put into the usage log, kept across its restarts
// so that no job is recorded twice.
//
// The file (".bridge/recorded-jobs" under the root folder) starts with the
// line "since T": the Unix time of the bridge's first start. Jobs that
// ended before it are not the bridge's to record; jobs that ended later
// while no bridge ran are recorded at the next start. Each further line is
// the key of one recorded job: its "job-uuid", which names the job itself
// whatever the server is called on the command line ("localhost:631" and
// "127.0.0.1:631" are one server), and tells it from a later job with the
// same number on a reinstalled server. A job without a uuid has the key
// "job:QUEUE:ID:CREATED". Every line ends with LF. The newest kMaxJobs keys
// are kept. Every change replaces the file whole (base/files.h), on disk
// before add() returns.
//
// A damaged file (a first line that is not "since" and a number of 0 or
// more that fits 64 bits, a key holding a blank or a control character, a
// last line without its LF, more than kMaxFileBytes) is not used: the list starts afresh with the
// current time, and damage() says what was wrong, for one log line.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "print/print_server.h"

namespace bridge {

// The file's text, read.
struct RecordedJobsText {
  std::int64_t since = 0;
  std::deque<std::string> jobs;
  std::string damage;  // empty when the text is sound
};
RecordedJobsText parseRecordedJobs(std::string_view text);

class RecordedJobs {
 public:
  static constexpr std::size_t kMaxJobs = 4000;
  // Far more than kMaxJobs keys take; a larger file is damaged.
  static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

  // Loads `file`; a missing, unreadable or damaged one starts afresh with `now`.
  RecordedJobs(std::filesystem::path file, std::int64_t now);

  std::int64_t since() const { return since_; }
  // What was wrong with the file when it was damaged; empty otherwise.
  const std::string& damage() const { return damage_; }
  const std::filesystem::path& file() const { return file_; }

  bool contains(const std::string& key) const;
  // Adds the job and saves; false when the file could not be written.
  bool add(const std::string& key);

  // The key of `job` of `queue`.
  static std::string keyOf(const platform::print::JobAttributes& job, const std::string& queue);
  // The file of the current root folder.
  static std::filesystem::path defaultFile();

 private:
  bool save() const;

  std::filesystem::path file_;
  std::int64_t since_ = 0;
  std::deque<std::string> jobs_;
  std::string damage_;
};

}  // namespace bridge
