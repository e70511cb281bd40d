// The filter's core: CUPS raster pages in, the printer's job out. It checks
// each page header and refuses what the printer cannot print with one
// reason; lines stream from the raster to the writer, so memory stays at a
// line and a block.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <cups/raster.h>

#include "printlang/job_writer.h"

namespace filter {

struct JobOptions {
  int copies = 1;
  bool collate = false;
  printlang::Compression compression = printlang::Compression::LineDelta;
};

// From the filter's copies argument and options text ("Collate=True",
// "multiple-document-handling=separate-documents-collated-copies",
// "qz-compression=None" or "RunLength").
JobOptions jobOptions(const char* copies, const char* options);

// The job's settings from the first page's header; an error text when the
// printer takes no such page.
std::optional<std::string> checkPage(const cups_page_header2_t& header);
printlang::JobSettings jobSettings(const cups_page_header2_t& header, const JobOptions& options);

struct PrintedPages {
  int pages = 0;
  std::optional<std::string> error;
};

// Reads every page of `raster` and writes the job; `pageDone` is called
// after each page. Stops with an error when `stop` is set.
PrintedPages printRaster(cups_raster_t* raster, printlang::JobWriter& writer,
                         const JobOptions& options, const std::atomic<bool>& stop,
                         const std::function<void(int page)>& pageDone);

}  // namespace filter
