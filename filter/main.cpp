// rastertoqz3317vt: the CUPS filter of the QZ3317VT. CUPS raster on the
// standard input (or the named file) becomes a job in the printer's
// language on the standard output.
//   rastertoqz3317vt job user title copies options [file]
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/program_info.h"
#include "base/standard_streams.h"
#include "filter/raster_pages.h"

namespace {

std::atomic<bool> stopRequested{false};

void onTerm(int) { stopRequested.store(true); }

bool writeAll(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

}  // namespace

constexpr const char* kUsage =
    "usage: rastertoqz3317vt job user title copies options [file]\n"
    "The CUPS filter of the QZ3317VT; cupsd runs it. It reads CUPS raster from\n"
    "the file or standard input and writes the job in the printer's language\n"
    "to standard output; the queue's options (PageSize, InputSlot, MediaType,\n"
    "Resolution, copies and collation) become the job's settings.\n"
    "--help and --version are taken only as the whole command line.\n";

int main(int argc, char** argv) {
  platform::base::protectStandardStreams();
  if (platform::base::answerInfoRequest(argc, argv, "rastertoqz3317vt", kUsage)) return 0;
  if (argc < 6 || argc > 7) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  int input = 0;
  if (argc == 7 && (input = ::open(argv[6], O_RDONLY)) < 0) {
    std::fprintf(stderr, "ERROR: cannot open %s: %s\n", argv[6], std::strerror(errno));
    return 1;
  }
  std::signal(SIGTERM, onTerm);
  cups_raster_t* raster = cupsRasterOpen(input, CUPS_RASTER_READ);
  filter::JobOptions options = filter::jobOptions(argv[4], argv[5]);
  printlang::JobWriter writer(writeAll);
  // The pages are counted where they print: the backend reports them from
  // the printer's counter, copies included, so the filter reports none.
  auto result = filter::printRaster(raster, writer, options, stopRequested, [](int page) {
    std::fprintf(stderr, "INFO: page %d sent\n", page);
  });
  cupsRasterClose(raster);
  if (std::fflush(stdout) != 0 && !result.error) result.error = "the job could not be written out";
  if (input != 0) ::close(input);
  if (result.error) {
    std::fprintf(stderr, "ERROR: %s\n", result.error->c_str());
    return 1;
  }
  return 0;
}
