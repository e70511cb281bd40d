// Taking print jobs off the printing interface's request buffer.
#include "tools/printer/job_stream.h"

#include <algorithm>

#include "printlang/job_words.h"
#include "printlang/statement.h"
#include "tools/printer/page_picture.h"

namespace printer {

namespace {

// What the next "Status?" answers after a refused job.
constexpr std::string_view kRefusedStatus = "JobRefused";
// This code goes to jobRefused together with kRefusedStatus, both for a job refused by its content
// and for data arriving outside any job.
constexpr int kRefusedCode = 50001;

}  // namespace

// The decoded pages of a job in the printer's language, as pictures; each
// page ended counts its copies.
class JobStream::Pages : public printlang::PageSink {
 public:
  // folder is where the page pictures are written, and job is the job number used in their file
  // names.
  Pages(std::filesystem::path folder, int job) : folder_(std::move(folder)), job_(job) {}

  // The pages printed, each copy counted.
  std::uint64_t printed() const { return printed_; }

  // pageEnded reaches the model and scenario through these pointers, so use must run before any
  // page ends; take calls it again on each pass, so the pointers follow the objects given to that
  // call.
  void use(PrinterModel& model, const Scenario& scenario) {
    model_ = &model;
    scenario_ = &scenario;
  }

  // A resolution name the language does not know leaves 600 by 600.
  void jobStarted(const printlang::JobSettings& settings) override {
    auto resolution = printlang::resolutionNamed(settings.resolution);
    xDpi_ = resolution ? resolution->x : 600;
    yDpi_ = resolution ? resolution->y : 600;
    copies_ = settings.copies;
  }
  // Each page gets its own file, job<N>-page<M>.png, with M counted from 1 across the job; the
  // folder is made when needed, and a failure to make it is ignored.
  void pageStarted(const printlang::PageHeader& header) override {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    ++page_;
    picture_ = std::make_unique<PagePicture>(
        file(), header.width, header.height, xDpi_, yDpi_);
  }
  void line(std::span<const std::uint8_t> bits) override { picture_->line(bits); }
  void pageEnded() override {
    picture_->finish();
    picture_.reset();
    // A page printed as 3 copies calls pagePrinted with the next three counts, so printed_ counts
    // copies rather than pages.
    for (int copy = 0; copy < copies_; ++copy) model_->pagePrinted(++printed_, *scenario_);
  }
  void jobEnded() override {
    // Only a page still open at the job's end has a picture here; a finished page was already
    // reset in pageEnded.
    if (!picture_) return;
    // A page cut off by a refusal or a cancel leaves no picture.
    picture_.reset();
    std::error_code ignored;
    std::filesystem::remove(file(), ignored);
  }

 private:
  std::filesystem::path file() const {
    return folder_ / ("job" + std::to_string(job_) + "-page" + std::to_string(page_) + ".png");
  }

  std::filesystem::path folder_;
  int job_;
  std::uint64_t printed_ = 0;
  PrinterModel* model_ = nullptr;
  const Scenario* scenario_ = nullptr;
  std::unique_ptr<PagePicture> picture_;
  int page_ = 0;
  int copies_ = 1;
  int xDpi_ = 600;
  int yDpi_ = 600;
};

JobStream::JobStream(std::filesystem::path busFolder) : busFolder_(std::move(busFolder)) {}

JobStream::JobStream(JobStream&& other) noexcept = default;
JobStream::~JobStream() = default;

// Bytes count as job data when they start with a data block or a job end. In a language job, any
// statement that is not a whole query also counts, partial or malformed ones included. Nothing
// counts while the buffer ended inside a statement on the last pass.
bool JobStream::isJobData(std::string_view bytes) const {
  if (partial_) return false;
  if (bytes.starts_with(kDataBlock) || bytes.starts_with(kEndOfJob)) return true;
  if (!open_ || mode_ != Mode::Language) return false;
  auto read = printlang::readStatement(bytes);
  return !(read.state == printlang::ReadState::Whole &&
           read.statement.kind == printlang::StatementKind::Query);
}

// Only whole statements are consumed from the front of the buffer and erased, so a partial
// statement or a request stays for the next call. The returned list holds the job start and end
// markers taken, in order.
std::vector<std::string> JobStream::take(std::string& buffer, PrinterModel& model,
                                         const Scenario& scenario) {
  std::vector<std::string> taken;
  std::size_t used = 0;
  // partial_ is cleared on each pass and set again only when the buffer ends inside a statement.
  partial_ = false;
  keepData_ = scenario.keepJobData;
  if (pictures_) pictures_->use(model, scenario);
  while (used < buffer.size()) {
    std::string_view rest = std::string_view(buffer).substr(used);
    auto read = printlang::readStatement(rest);
    if (read.state == printlang::ReadState::Partial) {
      partial_ = true;
      break;
    }
    if (read.state == printlang::ReadState::Malformed) {
      if (!open_) break;  // not a job's: answered as any request is
      if (mode_ != Mode::Refused) refuse(read.problem, model);
      // The stream has lost its statements: the refused job's bytes are
      // dropped one at a time until a statement can be read again.
      ++used;
      continue;
    }
    const auto& statement = read.statement;
    std::string_view text = rest.substr(0, read.length);
    // A query stops taking: it is answered as a request, and the bytes after it wait in the
    // buffer.
    if (statement.kind == printlang::StatementKind::Query) break;
    // A start always opens a new job; start ends any job still open as canceled.
    if (text == kStartOfJob) {
      start(model, scenario);
      model.jobStarted();
      taken.emplace_back(kStartOfJob);
      used += read.length;
      continue;
    }
    if (!open_) {
      // Outside a job only data blocks and job ends are taken; anything else is left for request
      // handling.
      if (statement.kind != printlang::StatementKind::Data && text != kEndOfJob) break;
      // Data after a job's end belongs to no job; an end ends nothing.
      if (statement.kind == printlang::StatementKind::Data) {
        model.jobRefused(kRefusedStatus, kRefusedCode);
      } else {
        taken.emplace_back(kEndOfJob);
      }
      used += read.length;
      continue;
    }
    if (mode_ == Mode::Undecided) {
      // The first statement after the start decides the mode: a data block means host data,
      // anything else means the language.
      mode_ = statement.kind == printlang::StatementKind::Data ? Mode::HostData : Mode::Language;
      // A job in the language is kept whole; host data as it was wrapped.
      if (mode_ == Mode::Language) {
        keep(kStartOfJob);
        bytes_ = kStartOfJob.size();
      }
    }
    if (mode_ == Mode::HostData && statement.kind != printlang::StatementKind::Data &&
        text != kEndOfJob) {
      break;  // a request between blocks of host data
    }
    used += read.length;
    keep(mode_ == Mode::HostData ? statement.data : text);
    if (text == kEndOfJob) taken.emplace_back(kEndOfJob);
    switch (mode_) {
      case Mode::HostData:
        if (text == kEndOfJob) {
          // If a host job's last page got data but no page end, that page is still counted when
          // the job ends.
          if (pageOpen_) model.pagePrinted(++pages_, scenario);
          end("completed");
        } else {
          takeHostData(statement.data, model, scenario);
        }
        break;
      case Mode::Language:
        bytes_ += read.length;
        // The reader returns a problem for the first statement it cannot accept; the job turns
        // refused, and when that statement is the job end the log line carries the problem.
        if (auto problem = reader_->take(statement)) {
          refuse(*problem, model);
          if (text == kEndOfJob) end("refused: " + *problem);
        } else {
          // jobDataTaken receives the running byte count of the whole job, not the size of this
          // statement.
          model.jobDataTaken(bytes_, scenario);
          if (text == kEndOfJob) end("completed");
        }
        break;
      case Mode::Refused:
        // A refused job keeps counting, and when kept storing, its bytes until its end, which logs
        // "refused" with the stored problem.
        bytes_ += read.length;
        if (text == kEndOfJob) end("refused");
        break;
      case Mode::Undecided:
        break;
    }
  }
  buffer.erase(0, used);
  return taken;
}

// With no job open, cancel does nothing.
void JobStream::cancel() {
  if (open_) {
    if (reader_) reader_->abandon();
    end("canceled");
  }
}

void JobStream::start(PrinterModel& model, const Scenario& scenario) {
  if (open_) {
    if (reader_) reader_->abandon();
    end("canceled");
  }
  std::error_code ignored;
  std::filesystem::create_directories(busFolder_ / "jobs", ignored);
  // The job number is the first number from 1 up whose .prn file does not exist yet; with 1.prn
  // and 2.prn present, the job gets 3.
  number_ = 1;
  while (std::filesystem::exists(busFolder_ / "jobs" / (std::to_string(number_) + ".prn"))) {
    ++number_;
  }
  // trunc empties any file left under that name; bytes are written to it only when the scenario
  // keeps job data.
  data_.open(busFolder_ / "jobs" / (std::to_string(number_) + ".prn"),
             std::ios::binary | std::ios::trunc);
  open_ = true;
  mode_ = Mode::Undecided;
  bytes_ = 0;
  pages_ = 0;
  pageOpen_ = false;
  tail_.clear();
  // Each job gets fresh page pictures and a new reader that sends its pages to them.
  pictures_ = std::make_unique<Pages>(busFolder_ / "pages", number_);
  reader_ = std::make_unique<printlang::JobReader>(*pictures_);
  pictures_->use(model, scenario);
  // The reader sees the job's start as it came.
  auto read = printlang::readStatement(kStartOfJob);
  reader_->take(read.statement);
}

void JobStream::keep(std::string_view bytes) {
  if (keepData_) data_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Host data is searched for page ends across block borders, and every page end found counts one
// printed page.
void JobStream::takeHostData(std::string_view bytes, PrinterModel& model, const Scenario& scenario) {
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
  // pageOpen_ tells whether bytes came after the last page end found; when a block holds no page
  // end, any byte in it opens a page.
  if (afterLastEnd > 0) pageOpen_ = afterLastEnd < window.size();
  else if (!bytes.empty()) pageOpen_ = true;
  // For a page end of n bytes, at most n-1 bytes after the last end found are kept, so a page end
  // split across two blocks is found once the next block arrives.
  std::size_t keepTail = std::min(window.size() - afterLastEnd, kEndOfPage.size() - 1);
  tail_ = window.substr(window.size() - keepTail);
  model.jobDataTaken(bytes_, scenario);
}

void JobStream::refuse(const std::string& problem, PrinterModel& model) {
  mode_ = Mode::Refused;
  // The problem is kept for the log line written when the job ends.
  refusal_ = problem;
  model.jobRefused(kRefusedStatus, kRefusedCode);
}

// end closes the data file, appends one line to jobs.log and leaves the stream ready for the next
// job. The page count comes from the page ends found in host data, and otherwise from the copies
// the pictures counted.
void JobStream::end(std::string_view outcome) {
  data_.close();
  open_ = false;
  std::uint64_t pages = mode_ == Mode::HostData ? pages_ : pictures_->printed();
  std::string line = "job " + std::to_string(number_) + " pages " + std::to_string(pages) +
                     " bytes " + std::to_string(bytes_) + ' ';
  // Only a plain "refused" outcome in refused mode gets the stored problem appended; an outcome
  // that already names its problem is written as given.
  if (mode_ == Mode::Refused && outcome == "refused") line += "refused: " + refusal_;
  else line += outcome;
  std::ofstream log(busFolder_ / "jobs.log", std::ios::app);
  log << line << '\n';
  mode_ = Mode::Undecided;
}

}  // namespace printer
