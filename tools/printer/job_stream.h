// Print jobs on the simulated printer's printing interface.
//
// A job is framed in the printer's command language, each statement taken
// as soon as it has been written (it has no reply):
//   "Event=StartOfJob;"            opens a job
//   "RasterObject.Data=N;" + N bytes  one block of the job's data
//   "Event=EndOfJob;"              ends it
// Queries between blocks ("Status?", "CancelJob?", ...) stay in the request
// buffer and are answered by the next read as any request is. In the data a
// page ends with "Event=EndOfPage;"; data after the last page end counts
// as one more page when the job ends. Each printed page counts on the
// printer's TotalPages as it arrives.
//
// Each job's data goes to "<bus folder>/jobs/<N>.prn" (N from 1, the next
// free number) exactly as received, and one line per ended job to
// "<bus folder>/jobs.log": "job N pages P bytes B completed" or "canceled"
// (a "CancelJob?" while a job is open ends it so).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

  // Whether a write that begins with `bytes` carries job data that a
  // printer which takes no data now would refuse: a data block or the end
  // of the job, not a query. Bytes of a block under way always go in.
  bool isJobData(std::string_view bytes) const;

  // Takes the job statements and data at the front of `buffer` and removes
  // them; a query at the front stops the taking. Returns the statements
  // taken, for the request log.
  std::vector<std::string> take(std::string& buffer, PrinterModel& model, const Scenario& scenario);

  // A "CancelJob?": the open job ends canceled.
  void cancel();

 private:
  void start();
  void takeData(std::string_view bytes, PrinterModel& model, const Scenario& scenario);
  void end(std::string_view outcome);

  std::filesystem::path busFolder_;
  bool open_ = false;
  int number_ = 0;
  std::ofstream data_;
  std::uint64_t blockLeft_ = 0;  // data bytes of the current block still to come
  std::uint64_t bytes_ = 0;
  std::uint64_t pages_ = 0;
  bool pageOpen_ = false;  // data arrived since the last page end
  std::string tail_;       // the last bytes, for a page end split across blocks
};

}  // namespace printer
