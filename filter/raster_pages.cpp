// From CUPS raster pages to the job's statements.
#include "filter/raster_pages.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printlang/job_words.h"

namespace filter {

namespace {

// A MediaPosition past the end of the printer's tray list falls back to the first tray, so every
// header yields a tray word.
std::string_view trayOf(unsigned position) {
  auto trays = printlang::trays();
  return position < trays.size() ? trays[position] : trays[0];
}

// Compares the header's MediaType with each of the printer's media type names, ignoring case, and
// returns the printer's own spelling. No match, an empty type included, gives the first listed
// type.
std::string_view mediaTypeOf(const char* type) {
  for (auto name : printlang::mediaTypes()) {
    if (strcasecmp(std::string(name).c_str(), type) == 0) return name;
  }
  return printlang::mediaTypes()[0];
}

// Later pages are held only to the first page's resolution and page size, because the job's
// settings are written once from the first header. Other header fields may change between pages.
bool sameLayout(const cups_page_header2_t& a, const cups_page_header2_t& b) {
  return a.HWResolution[0] == b.HWResolution[0] && a.HWResolution[1] == b.HWResolution[1] &&
         a.PageSize[0] == b.PageSize[0] && a.PageSize[1] == b.PageSize[1];
}

// CUPS gives white as 1 in the W space; the printer's 1 is black.
void toBlackBits(std::vector<std::uint8_t>& line, const cups_page_header2_t& header) {
  // K raster already uses 1 for black, so only W pages need inverting.
  if (header.cupsColorSpace != CUPS_CSPACE_W) return;
  for (auto& byte : line) byte = static_cast<std::uint8_t>(~byte);
  // Inverting also turns the padding bits past cupsWidth into 1s, which would print black, so the
  // mask keeps only the leading, real dots of the last byte. Example: width 1700 gives 213 bytes,
  // which is 1704 bits, so spare is 4 and the mask is 0xF0.
  if (std::size_t spare = line.size() * 8 - header.cupsWidth; spare > 0 && !line.empty()) {
    line.back() &= static_cast<std::uint8_t>(0xFF << spare);
  }
}

}  // namespace

JobOptions jobOptions(const char* copies, const char* options) {
  JobOptions result;
  // atoi gives 0 for text that is not a number, so "0", "-2" or "abc" all become one copy. Larger
  // requests are cut to kMaxCopies.
  result.copies = std::clamp(copies ? std::atoi(copies) : 1, 1, printlang::kMaxCopies);
  cups_option_t* parsed = nullptr;
  int count = cupsParseOptions(options ? options : "", 0, &parsed);
  if (const char* collate = cupsGetOption("Collate", count, parsed)) {
    result.collate = strcasecmp(collate, "true") == 0;
  }
  // This is read after Collate, so when both options are given this one decides, and any other
  // handling value turns collation off.
  if (const char* handling = cupsGetOption("multiple-document-handling", count, parsed)) {
    result.collate = strcmp(handling, "separate-documents-collated-copies") == 0;
  }
  if (const char* compression = cupsGetOption("qz-compression", count, parsed)) {
    // An unknown name falls back to LineDelta, the same compression used when the option is
    // absent.
    result.compression =
        printlang::compressionNamed(compression).value_or(printlang::Compression::LineDelta);
  }
  cupsFreeOptions(count, parsed);
  return result;
}

// The checks run in order, and the first one that fails supplies the returned reason. A nullopt
// means jobSettings can look up the resolution and size without checking them again.
std::optional<std::string> checkPage(const cups_page_header2_t& header) {
  if (header.cupsBitsPerColor != 1 || header.cupsBitsPerPixel != 1 ||
      (header.cupsColorSpace != CUPS_CSPACE_K && header.cupsColorSpace != CUPS_CSPACE_W)) {
    return "the printer prints 1-bit black raster only";
  }
  auto x = static_cast<int>(header.HWResolution[0]);
  auto y = static_cast<int>(header.HWResolution[1]);
  if (!printlang::resolutionOf(x, y)) {
    return "the printer prints at 600x600 or 1200x600 dpi, not " + std::to_string(x) + "x" +
           std::to_string(y);
  }
  if (!printlang::mediaSizeOf(header.PageSize[0], header.PageSize[1])) {
    return "no paper of " + std::to_string(header.PageSize[0]) + "x" +
           std::to_string(header.PageSize[1]) + " points";
  }
  // Lines must be packed exactly. Width 4961 needs (4961+7)/8 = 621 bytes a line. A page of zero
  // height is refused.
  if (header.cupsBytesPerLine != (header.cupsWidth + 7) / 8 || header.cupsHeight == 0) {
    return "a raster page of " + std::to_string(header.cupsWidth) + "x" +
           std::to_string(header.cupsHeight) + " dots in " +
           std::to_string(header.cupsBytesPerLine) + " bytes a line";
  }
  return std::nullopt;
}

printlang::JobSettings jobSettings(const cups_page_header2_t& header, const JobOptions& options) {
  printlang::JobSettings settings;
  // Both dereferences rely on checkPage having accepted this header first.
  settings.resolution = std::string(
      printlang::resolutionOf(static_cast<int>(header.HWResolution[0]),
                              static_cast<int>(header.HWResolution[1]))->word);
  settings.mediaSize =
      std::string(printlang::mediaSizeOf(header.PageSize[0], header.PageSize[1])->word);
  settings.mediaType = std::string(mediaTypeOf(header.MediaType));
  settings.tray = std::string(trayOf(header.MediaPosition));
  settings.copies = options.copies;
  settings.collate = options.collate ? "On" : "Off";
  return settings;
}

PrintedPages printRaster(cups_raster_t* raster, printlang::JobWriter& writer,
                         const JobOptions& options, const std::atomic<bool>& stop,
                         const std::function<void(int page)>& pageDone) {
  PrintedPages result;
  cups_page_header2_t first{};
  cups_page_header2_t header{};
  std::vector<std::uint8_t> line;
  // For each page: the header is checked, the job is started on the first page or the layout
  // compared on later ones, and then the lines are streamed one at a time.
  while (cupsRasterReadHeader2(raster, &header)) {
    if (auto problem = checkPage(header)) {
      result.error = "page " + std::to_string(result.pages + 1) + ": " + *problem;
      return result;
    }
    if (result.pages == 0) {
      first = header;
      // The job's settings come only from this first header. A false from any writer call leaves
      // the loop, and the checks after the loop then decide the result.
      if (!writer.startJob(jobSettings(header, options))) break;
    } else if (!sameLayout(first, header)) {
      result.error = "page " + std::to_string(result.pages + 1) +
                     " differs from the first in size or resolution";
      return result;
    }
    printlang::PageHeader page;
    page.compression = options.compression;
    page.width = header.cupsWidth;
    page.height = header.cupsHeight;
    if (!writer.startPage(page)) break;
    // One buffer, resized to each page's line length, is reused for every line.
    line.resize(header.cupsBytesPerLine);
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
      // The flag is checked before every line, so a stop request takes effect within one line's
      // work.
      if (stop.load()) {
        result.error = "canceled";
        return result;
      }
      // A zero return means the raster ended before cupsHeight lines were read.
      if (cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine) == 0) {
        result.error = "the raster ends inside page " + std::to_string(result.pages + 1);
        return result;
      }
      toBlackBits(line, header);
      if (!writer.addLine(line)) break;
    }
    if (!writer.endPage()) break;
    // The count given to the callback is 1-based: the first finished page reports 1.
    pageDone(++result.pages);
  }
  // An empty raster, or a writer failure on the first page, leaves the count at zero, so endJob is
  // never called.
  if (result.pages == 0) {
    result.error = "no pages in the raster";
    return result;
  }
  // endJob runs only after at least one page, and its failure is the only error reported once
  // pages were written.
  if (!writer.endJob()) result.error = "the job could not be written out";
  return result;
}

}  // namespace filter
