// qz3317vt-printer: the simulated QZ3317VT on the simulated USB bus of a
// root. Usage: qz3317vt-printer --root DIR [--scenario FILE]. Prints
// "ready" once it serves; ends on SIGTERM or SIGINT, removing its socket.
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/diagnostics.h"
#include "base/program_info.h"
#include "base/standard_streams.h"
#include "base/unique_fd.h"
#include "tools/printer/sim_server.h"

namespace {

constexpr std::string_view kUsage =
    "usage: qz3317vt-printer --root DIR [--scenario FILE]\n"
    "The simulated QZ3317VT: serves the simulated USB bus of the root DIR (the\n"
    "programs use it with QZ3317VT_USB=sim and QZ3317VT_ROOT=DIR), and with a\n"
    "\"tcp\" key in the scenario its setup commands on a loopback TCP port.\n"
    "Prints \"ready\" once it serves; ends on SIGTERM or SIGINT. The scenario FILE\n"
    "(key = value lines) is read again whenever it is replaced. Each request word\n"
    "goes to DIR/.usb-sim/requests.log. A root has one printer at a time: a\n"
    "second start on a served root is refused.\n"
    "Exit code: 0 after a stop signal, 1 when it cannot serve, 2 usage error.\n"
    "--help and --version are taken only as the whole command line.\n";

struct Options {
  std::filesystem::path root;
  std::optional<std::filesystem::path> scenario;
};

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  // Flags are read in pairs with their values, so a repeated flag keeps its last value, and any
  // word other than the two flags in a flag position refuses the whole command line.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    if (flag == "--root") options.root = argv[i + 1];
    else if (flag == "--scenario") options.scenario = std::filesystem::path(argv[i + 1]);
    else return std::nullopt;
  }
  // An even argc means an odd count of arguments, so a flag lacks its value (for example "--root"
  // alone gives argc 2, and the loop never reaches that flag); --root is required and --scenario
  // may be left out.
  if (argc % 2 == 0 || options.root.empty()) return std::nullopt;
  return options;
}

// The stop signals arrive through a descriptor that the poll loop watches.
platform::base::UniqueFd stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocking keeps the default action of SIGTERM and SIGINT from ending the process outright, so
  // they wait to be read from the signalfd instead.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  return platform::base::UniqueFd(::signalfd(-1, &signals, SFD_CLOEXEC));
}

}  // namespace

int main(int argc, char** argv) {
  platform::base::protectStandardStreams();
  // A true answer means --help or --version was the whole command line and has been answered, so
  // the program ends with 0 without serving.
  if (platform::base::answerInfoRequest(argc, argv, "qz3317vt-printer", kUsage)) return 0;
  auto options = parseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: qz3317vt-printer --root DIR [--scenario FILE]\n";
    return 2;
  }
  // The signals are blocked before the server starts, so a stop that arrives during startup is
  // held on the descriptor and not lost.
  auto stop = stopSignals();
  if (!stop.valid()) {
    platform::base::reportProblem("cannot watch signals");
    return 1;
  }
  printer::SimServer server(options->root, options->scenario);
  std::string error;
  if (!server.start(error)) {
    platform::base::reportProblem(error);
    return 1;
  }
  // The flush is needed because stdout may be a fully buffered pipe, and a caller waiting for
  // "ready" would block until the buffer filled.
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  // Reaching the return means run has come back, and the usage text ties exit code 0 to a stop
  // signal.
  server.run(stop.get());
  return 0;
}
