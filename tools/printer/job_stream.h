// Print jobs on the simulated printer's printing interface.
//
// A job arrives in the printer's language (docs/printer-language.md), each
// statement taken as soon as it is whole (statements of a job have no
// reply); queries between statements ("Status?", "CancelJob?", ...) stay
// in the request buffer and are answered by the next read as any request
// is. The job is read with printlang's JobReader: each page's raster is
// decoded and written as "<bus folder>/pages/job<N>-page<P>.png", and each
// printed page (each copy of it) counts on the printer's TotalPages as it
// ends. A malformed job is refused: the rest of it up to its end is
// dropped, and the next "Status?" answers the refusal (code 50001).
//
// A job whose first statement is a data block is host data that is not in
// the printer's language (the backend wraps such input so): it is kept as
// received, and a page ends with "Event=EndOfPage;" in its data; data
// after the last page end counts as one more page when the job ends.
//
// Each job's bytes go to "<bus folder>/jobs/<N>.prn" (N from 1, the next
// free number) exactly as received, and one line per ended job to
// "<bus folder>/jobs.log": "job N pages P bytes B completed", "canceled"
// (a "CancelJob?" while a job is open ends it so) or "refused: <why>".
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printlang/job_reader.h"
#include "tools/printer/printer_model.h"
#include "tools/printer/scenario.h"

namespace printer {

inline constexpr std::string_view kStartOfJob = "Event=StartOfJob;";
inline constexpr std::string_view kEndOfJob = "Event=EndOfJob;";
inline constexpr std::string_view kEndOfPage = "Event=EndOfPage;";
inline constexpr std::string_view kDataBlock = "RasterObject.Data=";

class JobStream {
 public:
  explicit JobStream(std::filesystem::path busFolder);
  JobStream(JobStream&& other) noexcept;
  JobStream& operator=(JobStream&&) = delete;
  ~JobStream();

  // Whether a write that begins with `bytes` carries job data that a
  // printer which takes no data now would refuse: a statement of a job,
  // not a query. The rest of a statement under way always goes in.
  bool isJobData(std::string_view bytes) const;

  // Takes the job statements at the front of `buffer` and removes them; a
  // query at the front stops the taking. Returns the statements to log
  // (the job's start and end).
  std::vector<std::string> take(std::string& buffer, PrinterModel& model, const Scenario& scenario);

  // A "CancelJob?": the open job ends canceled.
  void cancel();

 private:
  enum class Mode { Undecided, Language, HostData, Refused };
  class Pages;

  void start(PrinterModel& model, const Scenario& scenario);
  void keep(std::string_view bytes);
  void takeHostData(std::string_view bytes, PrinterModel& model, const Scenario& scenario);
  void refuse(const std::string& problem, PrinterModel& model);
  void end(std::string_view outcome);

  std::filesystem::path busFolder_;
  bool open_ = false;
  bool partial_ = false;  // the buffer ends inside a statement
  bool keepData_ = true;
  Mode mode_ = Mode::Undecided;
  int number_ = 0;
  std::ofstream data_;
  std::uint64_t bytes_ = 0;
  std::uint64_t pages_ = 0;
  bool pageOpen_ = false;  // host data arrived since the last page end
  std::string tail_;       // the last host data bytes, for a page end split across blocks
  std::unique_ptr<Pages> pictures_;
  std::unique_ptr<printlang::JobReader> reader_;
  std::string refusal_;
};

}  // namespace printer
