// The recorded-jobs file.
#include "bridge/recorded_jobs.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "base/files.h"
#include "base/folders.h"

namespace bridge {
namespace {

// Shared by readSince and save, so a written first line reads back.
constexpr std::string_view kSince = "since ";

// Every byte must be above space and not DEL: a blank or a control byte fails, while bytes from
// 0x80 on pass.
bool isKey(std::string_view line) {
  return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F;
  });
}

// "since T" with T a number of 0 or more that fits; the reason otherwise.
std::string readSince(std::string_view line, std::int64_t& since) {
  if (!line.starts_with(kSince)) return "it does not start with \"since\"";
  std::string_view number = line.substr(kSince.size());
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), since);
  // Checked first, so a number too big for 64 bits gets its own reason.
  if (error == std::errc::result_out_of_range) return "its start time is out of range";
  // Also refuses "since -5" and trailing text such as "since 12x".
  if (error != std::errc() || end != number.data() + number.size() || since < 0)
    return "its start time is no number";
  return {};
}

}  // namespace

RecordedJobsText parseRecordedJobs(std::string_view text) {
  RecordedJobsText read;
  // An empty text fails here too; past this check the text ends with LF, so every find below
  // succeeds.
  if (text.empty() || text.back() != '\n') {
    read.damage = "its last line is cut short";
    return read;
  }
  std::size_t at = text.find('\n');
  read.damage = readSince(text.substr(0, at), read.since);
  for (++at; read.damage.empty() && at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string_view key = text.substr(at, end - at);
    if (!isKey(key))
      read.damage = "line " + std::to_string(read.jobs.size() + 2) + " is no job key";
    else
      read.jobs.emplace_back(key);
    at = end + 1;
  }
  // A damaged text yields no keys, never part of a list.
  if (!read.damage.empty()) read.jobs.clear();
  return read;
}

// A missing or unreadable file leaves damage_ empty and a damaged or too large one sets it; unless
// the file was sound, the list restarts from now and is written at once.
RecordedJobs::RecordedJobs(std::filesystem::path file, std::int64_t now) : file_(std::move(file)) {
  auto content = platform::base::readWholeFile(file_, {.limit = kMaxFileBytes});
  if (content) {
    RecordedJobsText read = parseRecordedJobs(content.bytes);
    if (read.damage.empty()) {
      since_ = read.since;
      jobs_ = std::move(read.jobs);
      return;
    }
    damage_ = read.damage;
  }
  if (content.failure == platform::base::ReadFailure::TooLarge)
    damage_ = "it is larger than " + std::to_string(kMaxFileBytes) + " bytes";
  since_ = now;
  save();
}

std::filesystem::path RecordedJobs::defaultFile() {
  return platform::base::rootFolder() / ".bridge" / "recorded-jobs";
}

// Queue "QZ", id 17, created 5000, without a usable uuid gives "job:QZ:17:5000".
std::string RecordedJobs::keyOf(const platform::print::JobAttributes& job, const std::string& queue) {
  if (isKey(job.uuid)) return job.uuid;
  return "job:" + queue + ":" + std::to_string(job.id) + ":" + std::to_string(job.createdAt);
}

bool RecordedJobs::contains(const std::string& key) const {
  return std::find(jobs_.begin(), jobs_.end(), key) != jobs_.end();
}

// At 4000 keys a new one drops the oldest; the new key stays in memory even when the save fails.
bool RecordedJobs::add(const std::string& key) {
  jobs_.push_back(key);
  while (jobs_.size() > kMaxJobs) jobs_.pop_front();
  return save();
}

bool RecordedJobs::save() const {
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  std::string text = std::string(kSince) + std::to_string(since_) + "\n";
  for (const std::string& job : jobs_) text += job + "\n";
  // On disk before the job counts as recorded: a list lost to a power cut
  // would record its jobs again.
  return platform::base::replaceFile(file_, text, {.durability = platform::base::Durability::Synced});
}

}  // namespace bridge
