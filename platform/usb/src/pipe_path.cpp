// Splitting pipe names into device path and suffix.
#include "usb/pipe_path.h"

#include <array>
#include <string_view>

namespace platform::usb {

namespace {

// One row of the suffix table: the text a pipe path ends with, and the pipe kind and interface
// class that ending names.
struct Suffix {
  std::string_view text;
  PipeKind kind;
  InterfaceClass cls;
};

// Each class and kind pair appears in one row only, so pipeSuffix has a single answer. No suffix
// ends another: "\\PIPE00" does not end with "\\0".
constexpr std::array<Suffix, 4> kSuffixes{{
    {"\\PIPE00", PipeKind::WritePipe, InterfaceClass::Printing},
    {"\\PIPE01", PipeKind::ReadPipe, InterfaceClass::Printing},
    {"\\1", PipeKind::WritePipe, InterfaceClass::Imaging},
    {"\\0", PipeKind::ReadPipe, InterfaceClass::Imaging},
}};

}  // namespace

PipeName parsePipeName(std::string_view path) {
  for (const auto& suffix : kSuffixes) {
    // The `<=` keeps at least one character of device path. A path that is only a suffix, such as
    // "\\0", falls through to the bare-interface case. "X\\PIPE01" splits into "X", ReadPipe and
    // Printing.
    if (path.size() <= suffix.text.size() || !path.ends_with(suffix.text)) continue;
    return {path.substr(0, path.size() - suffix.text.size()), suffix.kind, suffix.cls};
  }
  // No suffix matched, so the whole path names the device itself, with no class.
  return {path, PipeKind::Interface, std::nullopt};
}

std::string_view pipeSuffix(InterfaceClass cls, PipeKind kind) {
  for (const auto& suffix : kSuffixes) {
    if (suffix.cls == cls && suffix.kind == kind) return suffix.text;
  }
  // Interface kind has no row, so it gives an empty suffix.
  return {};
}

// Interface accepts every access. A write pipe refuses only Read, and a read pipe refuses only
// Write.
bool accessFitsPipe(PipeKind kind, Access access) {
  switch (kind) {
    case PipeKind::Interface:
      return true;
    case PipeKind::WritePipe:
      return access != Access::Read;
    case PipeKind::ReadPipe:
      return access != Access::Write;
  }
  return false;
}

}  // namespace platform::usb
