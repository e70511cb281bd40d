// The backend's throughput on a 100 MB job over the simulated bus, against
// the bus's own rate for the same blocks written back to back with nothing
// between them (no status queries, no input to read), side by side against
// one running qz3317vt-printer that counts the data without storing it.
// With QZ3317VT_BACKEND_BEFORE naming another build of the backend, that
// one runs beside it in the same run, for a before-and-after figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim/sim_bus.h"
#include "tests/support/printer_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using namespace platform::usb;

constexpr std::size_t kJobBytes = 100 * 1024 * 1024;
constexpr std::size_t kBlock = 64 * 1024 - 32;

testing_support::PrinterProcess& printer() {
  static testing_support::PrinterProcess process;
  static bool started = process.start("job.keep-data = 0\n");
  (void)started;
  return process;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void BM_RawBusBlocks(benchmark::State& state) {
  printer();
  auto bus = makeSimBus();
  auto writer = bus->open("sim:1:7\\PIPE00", Access::Write);
  if (!writer) {
    state.SkipWithError("no simulated printer");
    return;
  }
  std::string block = "RasterObject.Data=" + std::to_string(kBlock) + ";" + std::string(kBlock, 'x');
  for (auto _ : state) {
    writer->write(bytesOf("Event=StartOfJob;"));
    for (std::size_t sent = 0; sent < kJobBytes; sent += kBlock) {
      auto bytes = bytesOf(block);
      while (!bytes.empty()) bytes = bytes.subspan(writer->write(bytes).written);
    }
    writer->write(bytesOf("Event=EndOfJob;"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kJobBytes));
}

void backendJob(benchmark::State& state, const std::string& backend) {
  printer();
  static testing_support::TempFolder folder;
  auto file = folder / "job.prn";
  if (!std::filesystem::exists(file)) testing_support::writeFile(file, std::string(kJobBytes, 'x'));
  std::map<std::string, std::string> env{{"QZ3317VT_ROOT", printer().root().string()},
                                         {"QZ3317VT_USB", "sim"},
                                         {"DEVICE_URI", "qz3317vt://QZ3317VT/sim%3A1%3A7"}};
  for (auto _ : state) {
    auto run = testing_support::runProgram({backend, "1", "u", "t", "1", "", file.string()}, env);
    if (run.exitCode != 0) state.SkipWithError("the backend failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kJobBytes));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<benchmark::internal::Benchmark*> runs{
      benchmark::RegisterBenchmark("BM_RawBusBlocks", BM_RawBusBlocks),
      benchmark::RegisterBenchmark("BM_BackendJob", backendJob, std::string(QZ_BACKEND))};
  if (const char* before = std::getenv("QZ3317VT_BACKEND_BEFORE"))
    runs.push_back(benchmark::RegisterBenchmark("BM_BackendJobBefore", backendJob, std::string(before)));
  for (auto* run : runs) run->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
