// Taking print jobs off the printing interface's request buffer.
#include "tools/printer/job_stream.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace printer {

namespace {

// "RasterObject.Data=N;" at the front: N and the header's length.
struct BlockHeader {
  std::uint64_t size = 0;
  std::size_t length = 0;
};

std::optional<BlockHeader> blockHeader(std::string_view buffer) {
  if (!buffer.starts_with(kDataBlock)) return std::nullopt;
  auto semicolon = buffer.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  std::uint64_t size = 0;
  const char* first = buffer.data() + kDataBlock.size();
  const char* last = buffer.data() + semicolon;
  auto [end, ec] = std::from_chars(first, last, size);
  if (ec != std::errc() || end != last) return std::nullopt;
  return BlockHeader{size, semicolon + 1};
}

}  // namespace

JobStream::JobStream(std::filesystem::path busFolder) : busFolder_(std::move(busFolder)) {}

bool JobStream::isJobData(std::string_view bytes) const {
  if (blockLeft_ > 0) return false;
  return bytes.starts_with(kDataBlock) || bytes.starts_with(kEndOfJob);
}

std::vector<std::string> JobStream::take(std::string& buffer, PrinterModel& model,
                                         const Scenario& scenario) {
  std::vector<std::string> taken;
  std::size_t used = 0;
  while (used < buffer.size()) {
    std::string_view rest = std::string_view(buffer).substr(used);
    if (blockLeft_ > 0) {
      auto size = static_cast<std::size_t>(std::min<std::uint64_t>(blockLeft_, rest.size()));
      takeData(rest.substr(0, size), model, scenario);
      blockLeft_ -= size;
      used += size;
    } else if (rest.starts_with(kStartOfJob)) {
      start();
      model.jobStarted();
      taken.emplace_back(kStartOfJob);
      used += kStartOfJob.size();
    } else if (rest.starts_with(kEndOfJob)) {
      if (open_ && pageOpen_) {
        ++pages_;
        model.pagePrinted(pages_, scenario);
      }
      if (open_) end("completed");
      taken.emplace_back(kEndOfJob);
      used += kEndOfJob.size();
    } else if (auto header = blockHeader(rest)) {
      blockLeft_ = header->size;
      used += header->length;
    } else {
      break;  // a query, or a statement not yet whole
    }
  }
  buffer.erase(0, used);
  return taken;
}

void JobStream::cancel() {
  blockLeft_ = 0;
  if (open_) end("canceled");
}

void JobStream::start() {
  if (open_) end("canceled");
  std::error_code ignored;
  std::filesystem::create_directories(busFolder_ / "jobs", ignored);
  number_ = 1;
  while (std::filesystem::exists(busFolder_ / "jobs" / (std::to_string(number_) + ".prn"))) {
    ++number_;
  }
  data_.open(busFolder_ / "jobs" / (std::to_string(number_) + ".prn"),
             std::ios::binary | std::ios::trunc);
  open_ = true;
  bytes_ = 0;
  pages_ = 0;
  pageOpen_ = false;
  tail_.clear();
}

void JobStream::takeData(std::string_view bytes, PrinterModel& model, const Scenario& scenario) {
  // Data outside a job is printed all the same, as a job of its own.
  if (!open_) {
    start();
    model.jobStarted();
  }
  if (scenario.keepJobData) data_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes_ += bytes.size();
  // A page end may straddle two blocks: the tail keeps fewer bytes than a
  // whole page end, so none is counted twice.
  std::string window = tail_ + std::string(bytes);
  std::size_t afterLastEnd = 0;
  for (auto at = window.find(kEndOfPage); at != std::string::npos;
       at = window.find(kEndOfPage, at + kEndOfPage.size())) {
    ++pages_;
    afterLastEnd = at + kEndOfPage.size();
    model.pagePrinted(pages_, scenario);
  }
  if (afterLastEnd > 0) pageOpen_ = afterLastEnd < window.size();
  else if (!bytes.empty()) pageOpen_ = true;
  std::size_t keep = std::min(window.size() - afterLastEnd, kEndOfPage.size() - 1);
  tail_ = window.substr(window.size() - keep);
  model.jobDataTaken(bytes_, scenario);
}

void JobStream::end(std::string_view outcome) {
  data_.close();
  open_ = false;
  blockLeft_ = 0;
  std::ofstream log(busFolder_ / "jobs.log", std::ios::app);
  log << "job " << number_ << " pages " << pages_ << " bytes " << bytes_ << ' ' << outcome << '\n';
}

}  // namespace printer
